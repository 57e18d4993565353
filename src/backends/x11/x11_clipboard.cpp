/*
 * Runs an X11 CLIPBOARD client on one owner thread that does all X traffic: callers queue own and
 * read tasks and wait on a future, while the thread takes them one at a time and also answers
 * other clients' selection requests, sending large payloads as INCR transfers. Each task moves
 * through steps (timestamp, notify, INCR chunks) driven by PropertyNotify and SelectionNotify
 * events, and poll's timeout enforces each step's deadline. The queue and the stopping and dead
 * flags are shared with callers under a mutex; every other member is touched only by the owner
 * thread. A pipe wakes the thread when a task is queued or shutdown begins.
 */
#include "backends/x11/x11_clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "backends/x11/compound_text.hpp"
#include "backends/x11/html_part.hpp"
#include "backends/x11/xlib_display.hpp"
#include "text/unicode_text.hpp"

namespace quillet {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a reader waits for the owner's next step (its answer, or the next INCR chunk).
constexpr milliseconds kReadPatience{1000};
// How long an INCR transfer to a requestor may stall before it is dropped.
constexpr milliseconds kTransferPatience{5000};
// Callers never wait longer than this, even if the owner thread itself were stuck.
constexpr milliseconds kCallerPatience{5000};
constexpr std::size_t kIncrChunk = 64 * 1024;
// Payloads above this go out by INCR; for example a 300 KiB text gives four 64 KiB chunks, one of
// 44 KiB, then the empty closing chunk.
constexpr std::size_t kIncrThreshold = 256 * 1024;
// GetProperty counts its length in 32-bit units, so this many units cover about UINT32_MAX bytes
// and the whole property comes back in one reply.
constexpr std::uint32_t kWholeProperty = UINT32_MAX / 4;
// X events are 32 bytes on the wire, and xcb_send_event copies exactly that many from its buffer.
constexpr std::size_t kEventSize = 32;
constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;

// The text is always set; html is present only for payloads from set_html.
struct Payload {
  std::string text;
  std::optional<std::string> html;
};

// The payload is shared so the owned payload and any transfers built from it refer to one object;
// done becomes true only once the server confirms our window as owner.
struct OwnTask {
  std::shared_ptr<const Payload> payload;
  std::promise<bool> done;
};

// Resolved with nullopt when the clipboard has no owner or no form of text could be read.
struct ReadTask {
  std::promise<std::optional<std::string>> done;
};

// What a reader asks the owner for, in this order. An answer counts by its type alone: owners
// exist that answer every target with the one form they hold (an image, say).
enum class ReadTarget : std::uint8_t { Utf8String, TextPlainUtf8, String };
// ask_for indexes this array, and each refused or non-text answer moves one index on, so running
// past the end fails the read.
constexpr std::array kReadTargets = {ReadTarget::Utf8String, ReadTarget::TextPlainUtf8,
                                     ReadTarget::String};

using Task = std::variant<OwnTask, ReadTask>;

// One form of the owned payload as it goes out: its type and its bytes.
struct Form {
  xcb_atom_t type = XCB_ATOM_NONE;
  // May alias the payload itself rather than hold a copy, keeping the whole payload alive while a
  // transfer sends it.
  std::shared_ptr<const std::string> bytes;
};

// An INCR transfer to one requestor: a chunk each time it deletes the property.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  std::shared_ptr<const std::string> data;
  // Bytes already written to the requestor.
  std::size_t offset = 0;
  bool finished = false;  // the empty closing chunk has been written
  // Pushed forward on every chunk; expire drops the transfer once it passes.
  SteadyClock::time_point deadline;
};

// xcb replies are allocated with malloc and must be released with free.
template <class Reply>
struct FreeDeleter {
  void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter<Reply>>;

}  // namespace

// Holds the X connection, the hidden window and the owner thread; a caller's own or read_text
// queues a task that run, on the thread, carries out.
class X11Clipboard::Owner {
 public:
  explicit Owner(const std::string& display_name);
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  bool own(Payload payload);
  std::optional<std::string> read_text();

 private:
  // What the task in progress is waiting for.
  enum class Step { None, OwnTimestamp, ReadTimestamp, ReadNotify, ReadIncr };

  void run();
  void submit(Task task);
  void start_next_task();
  void finish_own(bool owned);
  void finish_read(std::optional<std::string> text);
  void ask_for(std::size_t target);
  void on_answer(xcb_atom_t type, std::string bytes);
  xcb_atom_t read_target_atom(ReadTarget target) const;
  bool is_text_type(xcb_atom_t type) const;
  std::optional<Form> form_for(xcb_atom_t target);
  void set_owned(std::shared_ptr<const Payload> payload, xcb_timestamp_t since);
  void request_timestamp();
  void handle(const xcb_generic_event_t& event);
  void on_property(const xcb_property_notify_event_t& event);
  void on_selection_notify(const xcb_selection_notify_event_t& event);
  void on_selection_request(const xcb_selection_request_event_t& event);
  void on_timestamp(xcb_timestamp_t time);
  bool serve(const xcb_selection_request_event_t& request, xcb_atom_t property);
  void put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
           std::size_t count, const void* data);
  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property);
  void advance(Transfer& transfer);
  void stop_watching(xcb_window_t requestor);
  void expire(SteadyClock::time_point now);
  int poll_timeout(SteadyClock::time_point now) const;
  void fail_everything();
  xcb_atom_t intern(std::string_view name);
  std::optional<std::string> take_read_property(xcb_atom_t* type);

  // Keeps the display open; connection_ is borrowed from it, so x_ is reset only after the thread
  // has stopped.
  std::unique_ptr<x11::XConnection> x_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  // Both limits are lowered in the constructor to fit the server's maximum request length.
  std::size_t incr_threshold_ = kIncrThreshold;
  std::size_t chunk_size_ = kIncrChunk;
  struct {
    xcb_atom_t clipboard, targets, timestamp, utf8, text_plain_utf8, text_plain, text, compound,
        text_html, incr, stamp_property, read_property;
  } atoms_{};

  // The read end is polled with the X socket; a byte written to wake_write_ ends the wait.
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::thread thread_;

  // Shared with callers.
  std::mutex lock_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  // Set when there is no display or the connection failed; submit then fails each new task at
  // once.
  bool dead_ = false;

  // Owner thread only.
  std::optional<Task> current_;
  Step step_ = Step::None;
  SteadyClock::time_point step_deadline_;
  // The server time passed with ConvertSelection for the read in progress.
  xcb_timestamp_t read_time_ = 0;
  std::size_t read_target_ = 0;  // index into kReadTargets
  // NONE until the first INCR chunk fixes it; set to INCR as a marker that the data is mixed or
  // not text.
  xcb_atom_t incoming_type_ = XCB_ATOM_NONE;
  std::string incoming_;
  // Null while another client owns the clipboard; on_selection_request serves nothing then.
  std::shared_ptr<const Payload> owned_;
  // The older forms of the owned text, made on first request.
  std::optional<Form> latin1_;
  std::optional<Form> compound_;
  std::optional<Form> text_answer_;
  // The time ownership was taken; requests stamped earlier are refused.
  xcb_timestamp_t owned_since_ = 0;
  // A list, so on_property can erase the finished transfer through its iterator.
  std::list<Transfer> transfers_;
};

// A failure here leaves dead_ set and no thread started, so the destructor finds nothing to join.
X11Clipboard::Owner::Owner(const std::string& display_name) {
  // Through Xlib, whose converters make the older text forms; events are read with xcb.
  x_ = x11::XConnection::open(display_name);
  connection_ = x_ ? x_->xcb_owning_events() : nullptr;
  int fds[2];
  if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0 ||
      pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    // No display: the clipboard stays unused, every request fails.
    dead_ = true;
    return;
  }
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  window_ = xcb_generate_id(connection_);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A 1x1 input-only window selecting PropertyChange: it receives the timestamp events and the
  // answers to our reads.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  atoms_.clipboard = intern("CLIPBOARD");
  atoms_.targets = intern("TARGETS");
  atoms_.timestamp = intern("TIMESTAMP");
  atoms_.utf8 = intern("UTF8_STRING");
  atoms_.text_plain_utf8 = intern("text/plain;charset=utf-8");
  atoms_.text_plain = intern("text/plain");
  atoms_.text = intern("TEXT");
  atoms_.compound = intern("COMPOUND_TEXT");
  atoms_.text_html = intern("text/html");
  atoms_.incr = intern("INCR");
  atoms_.stamp_property = intern("QUILLET_TIMESTAMP");
  atoms_.read_property = intern("QUILLET_SELECTION");
  // A property request carries 24 bytes besides its data; stay well below the server's limit.
  const std::size_t max_request = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
  // For a very small limit the margin of 1024 would not fit, so half is used instead.
  const std::size_t room = max_request > 1024 ? max_request - 1024 : max_request / 2;
  incr_threshold_ = std::min(kIncrThreshold, room);
  chunk_size_ = std::min(kIncrChunk, room);
  xcb_flush(connection_);
  // Started last, since run reads the members set above without taking the lock.
  thread_ = std::thread([this] { run(); });
}

// Sets stopping_ under the lock and writes a wake byte so a blocked poll returns, then joins
// before failing leftover tasks, so current_ is never touched by two threads at once.
X11Clipboard::Owner::~Owner() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  if (wake_write_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wake_write_, &byte, 1);
  }
  if (thread_.joinable()) {
    thread_.join();
  }
  fail_everything();
  for (int fd : {wake_read_, wake_write_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  connection_ = nullptr;
  x_.reset();
}

// A blocking round trip to the server; an error yields XCB_ATOM_NONE.
xcb_atom_t X11Clipboard::Owner::intern(std::string_view name) {
  const auto cookie =
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
  ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : kNoAtom;
}

// The caller waits at most kCallerPatience; after that it gets false, though the task stays queued
// and may still run.
bool X11Clipboard::Owner::own(Payload payload) {
  OwnTask task{std::make_shared<const Payload>(std::move(payload)), {}};
  auto done = task.done.get_future();
  submit(std::move(task));
  return done.wait_for(kCallerPatience) == std::future_status::ready && done.get();
}

// Like own, gives up with nullopt after kCallerPatience.
std::optional<std::string> X11Clipboard::Owner::read_text() {
  ReadTask task;
  auto done = task.done.get_future();
  submit(std::move(task));
  if (done.wait_for(kCallerPatience) != std::future_status::ready) {
    return std::nullopt;
  }
  return done.get();
}

// Queues the task and wakes the thread under the lock; once dead or stopping, the promise is
// resolved with failure right here, outside the lock.
void X11Clipboard::Owner::submit(Task task) {
  {
    std::lock_guard guard(lock_);
    if (!dead_ && !stopping_) {
      queue_.push_back(std::move(task));
      const char byte = 1;
      // The pipe is non-blocking, so a full pipe cannot stall the caller; the thread drains it on
      // every pass anyway.
      [[maybe_unused]] const auto written = write(wake_write_, &byte, 1);
      return;
    }
  }
  if (auto* own_task = std::get_if<OwnTask>(&task)) {
    own_task->done.set_value(false);
  } else {
    std::get<ReadTask>(task).done.set_value(std::nullopt);
  }
}

// Marks the clipboard dead, so later submits fail at once, and resolves the task in progress
// first, then the queued ones, with false or nullopt.
void X11Clipboard::Owner::fail_everything() {
  std::deque<Task> pending;
  {
    std::lock_guard guard(lock_);
    dead_ = true;
    pending.swap(queue_);
  }
  if (current_) {
    pending.push_front(std::move(*current_));
    current_.reset();
  }
  for (Task& task : pending) {
    if (auto* own_task = std::get_if<OwnTask>(&task)) {
      own_task->done.set_value(false);
    } else {
      std::get<ReadTask>(task).done.set_value(std::nullopt);
    }
  }
}

// Each pass handles pending events, checks the connection, expires deadlines, starts a task if
// idle, flushes, then sleeps in poll until X input, a wake byte or the nearest deadline.
void X11Clipboard::Owner::run() {
  std::array<pollfd, 2> watched{
      {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_read_, POLLIN, 0}}};
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (stopping_) {
        return;
      }
    }
    while (auto* event = xcb_poll_for_event(connection_)) {
      handle(*event);
      std::free(event);
    }
    if (xcb_connection_has_error(connection_) != 0) {
      fail_everything();
      return;
    }
    // Expiring first frees current_ from a timed-out step, so the next task can start in the same
    // pass.
    expire(SteadyClock::now());
    if (!current_) {
      start_next_task();
    }
    xcb_flush(connection_);
    // Replies read while a task ran may have queued events without waking poll.
    if (auto* queued = xcb_poll_for_queued_event(connection_)) {
      handle(*queued);
      std::free(queued);
      // Loops back so the effects of that event are flushed before sleeping.
      continue;
    }
    for (auto& entry : watched) {
      entry.revents = 0;
    }
    poll(watched.data(), watched.size(), poll_timeout(SteadyClock::now()));
    std::array<char, 64> sink{};
    // The pipe is non-blocking, so read returns -1 once it is empty.
    while (read(wake_read_, sink.data(), sink.size()) > 0) {
    }
  }
}

// -1 lets poll wait indefinitely; otherwise the nearest deadline rounds up, so 1.2 ms ahead gives
// 2, a past deadline gives 0, and the wait never exceeds 60 s.
int X11Clipboard::Owner::poll_timeout(SteadyClock::time_point now) const {
  std::optional<SteadyClock::time_point> next;
  if (step_ != Step::None) {
    next = step_deadline_;
  }
  for (const Transfer& transfer : transfers_) {
    next = next ? std::min(*next, transfer.deadline) : transfer.deadline;
  }
  if (!next) {
    return -1;
  }
  const auto wait = std::chrono::ceil<milliseconds>(*next - now).count();
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

// A dropped transfer is simply forgotten: later deletions by its requestor match nothing in
// on_property.
void X11Clipboard::Owner::expire(SteadyClock::time_point now) {
  if (step_ != Step::None && now >= step_deadline_) {
    if (step_ == Step::OwnTimestamp) {
      finish_own(false);
    } else {
      // The owner did not answer in time.
      xcb_delete_property(connection_, window_, atoms_.read_property);
      finish_read(std::nullopt);
    }
  }
  transfers_.remove_if([now](const Transfer& transfer) { return now >= transfer.deadline; });
}

// An own task needs a server timestamp first; a read first asks who owns the clipboard: no owner
// fails it at once, our own window answers from owned_ without any request to the server.
void X11Clipboard::Owner::start_next_task() {
  {
    std::lock_guard guard(lock_);
    if (queue_.empty()) {
      return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
  }
  if (std::holds_alternative<OwnTask>(*current_)) {
    step_ = Step::OwnTimestamp;
    request_timestamp();
    return;
  }
  ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, atoms_.clipboard), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) {
    finish_read(std::nullopt);
    return;
  }
  if (owner->owner == window_) {
    finish_read(owned_ ? std::optional<std::string>(owned_->text) : std::nullopt);
    return;
  }
  step_ = Step::ReadTimestamp;
  request_timestamp();
}

// A zero-length append to a property of our own window: the server answers with a
// PropertyNotify that carries its current time, the timestamp that selection requests need.
void X11Clipboard::Owner::request_timestamp() {
  step_deadline_ = SteadyClock::now() + kReadPatience;
  xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atoms_.stamp_property,
                      XCB_ATOM_INTEGER, 32, 0, nullptr);
}

// SetSelectionOwner is ignored by the server for a time older than the selection's last change, so
// ownership counts only when GetSelectionOwner then names our window. Timestamps arriving with no
// waiting step fall through unused.
void X11Clipboard::Owner::on_timestamp(xcb_timestamp_t time) {
  if (step_ == Step::OwnTimestamp) {
    auto& task = std::get<OwnTask>(*current_);
    xcb_set_selection_owner(connection_, window_, atoms_.clipboard, time);
    ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_.clipboard), nullptr));
    const bool owned = owner && owner->owner == window_;
    if (owned) {
      set_owned(task.payload, time);
    }
    finish_own(owned);
  } else if (step_ == Step::ReadTimestamp) {
    read_time_ = time;
    ask_for(0);
  }
}

// Deleting the read property first keeps a stale value from being taken for the new answer; the
// owner then writes its answer to that property on our window.
void X11Clipboard::Owner::ask_for(std::size_t target) {
  if (target >= kReadTargets.size()) {
    finish_read(std::nullopt);  // no text in any form
    return;
  }
  read_target_ = target;
  xcb_delete_property(connection_, window_, atoms_.read_property);
  xcb_convert_selection(connection_, window_, atoms_.clipboard,
                        read_target_atom(kReadTargets[target]), atoms_.read_property, read_time_);
  step_ = Step::ReadNotify;
  step_deadline_ = SteadyClock::now() + kReadPatience;
}

// String falls out of the switch to the predefined STRING atom.
xcb_atom_t X11Clipboard::Owner::read_target_atom(ReadTarget target) const {
  switch (target) {
    case ReadTarget::Utf8String:
      return atoms_.utf8;
    case ReadTarget::TextPlainUtf8:
      return atoms_.text_plain_utf8;
    case ReadTarget::String:
      break;
  }
  return XCB_ATOM_STRING;
}

bool X11Clipboard::Owner::is_text_type(xcb_atom_t type) const {
  return type == atoms_.utf8 || type == atoms_.text_plain_utf8 || type == XCB_ATOM_STRING;
}

// A whole answer: text when its type says so (STRING is Latin-1), else the next form is asked.
void X11Clipboard::Owner::on_answer(xcb_atom_t type, std::string bytes) {
  // Any other type moves on; for example an owner that answers a UTF8_STRING request with an image
  // makes the read ask for text/plain;charset=utf-8 next.
  if (!is_text_type(type)) {
    ask_for(read_target_ + 1);
    return;
  }
  // Text ends at its first NUL character, as clipboard text always has.
  const auto nul = bytes.find('\0');
  if (nul != std::string::npos) {
    bytes.resize(nul);
  }
  // Only STRING is Latin-1 and needs converting; the other two text types are already UTF-8.
  finish_read(type == XCB_ATOM_STRING ? text::from_latin1(bytes) : std::move(bytes));
}

// Clearing step_ stops expire and poll_timeout from tracking the finished step.
void X11Clipboard::Owner::finish_own(bool owned) {
  step_ = Step::None;
  if (current_) {
    std::get<OwnTask>(*current_).done.set_value(owned);
    current_.reset();
  }
}

// Releases the buffer of a large INCR read as well as clearing it.
void X11Clipboard::Owner::finish_read(std::optional<std::string> text) {
  step_ = Step::None;
  incoming_.clear();
  incoming_.shrink_to_fit();
  if (current_) {
    std::get<ReadTask>(*current_).done.set_value(std::move(text));
    current_.reset();
  }
}

void X11Clipboard::Owner::handle(const xcb_generic_event_t& event) {
  // The high bit marks events delivered by SendEvent, such as other owners' SelectionNotify;
  // masking it dispatches those too.
  switch (event.response_type & 0x7f) {
    case 0:
      // An error of a request on a requestor's window that has gone away: nothing to do.
      break;
    case XCB_PROPERTY_NOTIFY:
      on_property(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      break;
    case XCB_SELECTION_NOTIFY:
      on_selection_notify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
      break;
    case XCB_SELECTION_REQUEST:
      on_selection_request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
      if (clear.selection == atoms_.clipboard && clear.owner == window_) {
        // Another client took the clipboard: ours is no longer served.
        set_owned(nullptr, 0);
      }
      break;
    }
    default:
      break;
  }
}

// Events on our own window carry timestamps and incoming INCR chunks; deletions on other windows
// are requestors asking for the next outgoing INCR chunk.
void X11Clipboard::Owner::on_property(const xcb_property_notify_event_t& event) {
  if (event.window == window_) {
    if (event.atom == atoms_.stamp_property && event.state == XCB_PROPERTY_NEW_VALUE) {
      on_timestamp(event.time);
    } else if (event.atom == atoms_.read_property && event.state == XCB_PROPERTY_NEW_VALUE &&
               step_ == Step::ReadIncr) {
      xcb_atom_t type = XCB_ATOM_NONE;
      // Reading also deletes the property, which tells the owner to send the next chunk.
      auto chunk = take_read_property(&type);
      if (!chunk) {
        ask_for(read_target_ + 1);
      } else if (chunk->empty()) {
        on_answer(incoming_type_, std::move(incoming_));
      } else {
        // The chunks carry the real type; what is not text is drained unkept.
        if (incoming_type_ == XCB_ATOM_NONE) {
          incoming_type_ = type;
        }
        if (type == incoming_type_ && is_text_type(type)) {
          incoming_ += *chunk;
        } else {
          incoming_type_ = atoms_.incr;  // mixed or not text: never taken as text
        }
        step_deadline_ = SteadyClock::now() + kReadPatience;
      }
    }
    return;
  }
  // A requestor deletes the property after reading a chunk; only that asks for more.
  if (event.state != XCB_PROPERTY_DELETE) {
    return;
  }
  for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
    if (it->requestor == event.window && it->property == event.atom) {
      advance(*it);
      // The transfer ends as soon as the empty closing chunk is written, without waiting for it to
      // be deleted.
      if (it->finished) {
        const xcb_window_t requestor = it->requestor;
        transfers_.erase(it);
        stop_watching(requestor);
      }
      return;
    }
  }
}

// Reads and deletes our read property; none when it is missing or not 8-bit data.
std::optional<std::string> X11Clipboard::Owner::take_read_property(xcb_atom_t* type) {
  ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection_,
                             xcb_get_property(connection_, 1, window_, atoms_.read_property,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeProperty),
                             nullptr));
  if (!reply) {
    return std::nullopt;
  }
  *type = reply->type;
  if (reply->type == atoms_.incr) {
    return std::string();
  }
  // A missing property has type NONE; an empty property of any format still counts as empty text.
  if (reply->type == XCB_ATOM_NONE || (reply->format != 8 && reply->value_len != 0)) {
    return std::nullopt;
  }
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Notifies outside the ReadNotify step, such as a late answer after its deadline, are ignored.
void X11Clipboard::Owner::on_selection_notify(const xcb_selection_notify_event_t& event) {
  if (step_ != Step::ReadNotify || event.requestor != window_ ||
      event.selection != atoms_.clipboard) {
    return;
  }
  if (event.property == XCB_ATOM_NONE) {
    ask_for(read_target_ + 1);  // the owner refused this form
    return;
  }
  xcb_atom_t type = XCB_ATOM_NONE;
  auto answer = take_read_property(&type);
  // The property has already been deleted by the read, which starts the owner's chunks.
  if (answer && type == atoms_.incr) {
    // Deleting the property (done by the read) asks the owner for the first chunk.
    step_ = Step::ReadIncr;
    step_deadline_ = SteadyClock::now() + kReadPatience;
    incoming_type_ = XCB_ATOM_NONE;
    incoming_.clear();
    return;
  }
  if (!answer) {
    ask_for(read_target_ + 1);
    return;
  }
  on_answer(type, std::move(*answer));
}

// A SelectionNotify is always sent: property NONE tells the requestor the request was refused.
void X11Clipboard::Owner::on_selection_request(const xcb_selection_request_event_t& request) {
  // Obsolete requestors pass no property: the target names it then.
  const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
  const bool ours = request.selection == atoms_.clipboard && request.owner == window_ && owned_;
  // CurrentTime is accepted; requests stamped before we took ownership are refused.
  const bool in_time = request.time == XCB_CURRENT_TIME || request.time >= owned_since_;
  notify(request, ours && in_time && serve(request, property) ? property : kNoAtom);
}

// TARGETS lists the eight text-related targets, plus text/html when the payload has HTML;
// TIMESTAMP answers with owned_since_ as one 32-bit integer.
bool X11Clipboard::Owner::serve(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  const xcb_atom_t target = request.target;
  if (target == atoms_.targets) {
    std::vector<xcb_atom_t> targets{
        atoms_.targets,    atoms_.timestamp, atoms_.utf8, atoms_.text_plain_utf8,
        atoms_.text_plain, XCB_ATOM_STRING,  atoms_.text, atoms_.compound};
    if (owned_->html) {
      targets.push_back(atoms_.text_html);
    }
    put(request.requestor, property, XCB_ATOM_ATOM, 32, targets.size(), targets.data());
    return true;
  }
  if (target == atoms_.timestamp) {
    put(request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &owned_since_);
    return true;
  }
  std::optional<Form> form = form_for(target);
  if (!form) {
    return false;
  }
  const xcb_atom_t type = form->type;
  std::shared_ptr<const std::string> data = std::move(form->bytes);
  if (data->size() <= incr_threshold_) {
    put(request.requestor, property, type, 8, data->size(), data->data());
    return true;
  }
  // Too large for one request: announce the size, then a chunk per deletion of the property.
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selecting PropertyChange on the requestor's window lets us see its deletions, which pace the
  // chunks.
  xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &events);
  const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
  // The INCR property holds the total size, clamped to 32 bits.
  put(request.requestor, property, atoms_.incr, 32, 1, &size);
  // A repeated request for the same window and property restarts its transfer rather than running
  // two.
  transfers_.remove_if([&](const Transfer& transfer) {
    return transfer.requestor == request.requestor && transfer.property == property;
  });
  // Nothing is sent yet: the first chunk goes out when the requestor deletes the INCR property.
  transfers_.push_back(Transfer{request.requestor, property, type, std::move(data), 0, false,
                                SteadyClock::now() + kTransferPatience});
  return true;
}

// The owned payload in the form a target names, and the type it goes out with; none for a
// target not served.
std::optional<Form> X11Clipboard::Owner::form_for(xcb_atom_t target) {
  // Forms made by conversion are cached until the owned payload changes.
  const std::string& text = owned_->text;
  if (target == atoms_.utf8 || target == atoms_.text_plain_utf8 || target == atoms_.text_plain) {
    // Plain "text/plain" goes out as UTF-8, the encoding of today's desktop locales.
    return Form{target, std::shared_ptr<const std::string>(owned_, &text)};
  }
  if (target == atoms_.text_html && owned_->html) {
    return Form{target, std::shared_ptr<const std::string>(owned_, &*owned_->html)};
  }
  if (target == XCB_ATOM_STRING) {
    if (!latin1_) {
      latin1_ = Form{XCB_ATOM_STRING, std::make_shared<const std::string>(text::to_latin1(text))};
    }
    return latin1_;
  }
  const bool compound = target == atoms_.compound;
  if (compound || target == atoms_.text) {
    // TEXT and COMPOUND_TEXT are cached apart, and the type comes from the encoder, so TEXT may go
    // out with a type other than TEXT.
    std::optional<Form>& cache = compound ? compound_ : text_answer_;
    if (!cache) {
      auto encoded = x11::encode_for_x(
          x_->display(), text,
          compound ? x11::TextStyle::CompoundText : x11::TextStyle::StringWhereLatin1);
      cache = Form{encoded.type, std::make_shared<const std::string>(std::move(encoded.bytes))};
    }
    return cache;
  }
  return std::nullopt;
}

// The caches belong to the previous payload; running transfers keep their own data pointer and
// finish with the old bytes.
void X11Clipboard::Owner::set_owned(std::shared_ptr<const Payload> payload, xcb_timestamp_t since) {
  owned_ = std::move(payload);
  owned_since_ = since;
  latin1_.reset();
  compound_.reset();
  text_answer_.reset();
}

// For example 150000 bytes with 65536-byte chunks go out as 65536, 65536 and 18928, then 0, which
// marks the transfer finished.
void X11Clipboard::Owner::advance(Transfer& transfer) {
  const std::size_t left = transfer.data->size() - transfer.offset;
  const std::size_t size = std::min(left, chunk_size_);
  put(transfer.requestor, transfer.property, transfer.type, 8, size,
      transfer.data->data() + transfer.offset);
  transfer.offset += size;
  transfer.finished = size == 0;
  transfer.deadline = SteadyClock::now() + kTransferPatience;
}

// Our interest in a requestor's properties ends with its last transfer.
void X11Clipboard::Owner::stop_watching(xcb_window_t requestor) {
  const bool still_needed =
      std::any_of(transfers_.begin(), transfers_.end(),
                  [&](const Transfer& t) { return t.requestor == requestor; });
  if (!still_needed) {
    const std::uint32_t no_events = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &no_events);
  }
}

// count is in units of the format, so TARGETS with nine atoms at format 32 passes nine.
void X11Clipboard::Owner::put(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              std::uint8_t format, std::size_t count, const void* data) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, format,
                      static_cast<std::uint32_t>(count), data);
}

void X11Clipboard::Owner::notify(const xcb_selection_request_event_t& request,
                                 xcb_atom_t property) {
  xcb_selection_notify_event_t answer{};
  answer.response_type = XCB_SELECTION_NOTIFY;
  answer.time = request.time;
  answer.requestor = request.requestor;
  answer.selection = request.selection;
  answer.target = request.target;
  answer.property = property;
  std::array<char, kEventSize> wire{};
  static_assert(sizeof(answer) <= kEventSize);
  std::memcpy(wire.data(), &answer, sizeof(answer));
  // With an empty event mask the event goes to the client that created the requestor window.
  xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire.data());
}

}  // namespace quillet

namespace quillet {

X11Clipboard::X11Clipboard(std::string display_name)
    : owner_(std::make_unique<Owner>(display_name)) {}

X11Clipboard::~X11Clipboard() = default;

void X11Clipboard::set_text(std::string_view text) {
  // The result is dropped: set_text does not tell the caller whether ownership was taken.
  owner_->own(Payload{std::string(text), {}});
}

std::optional<std::string> X11Clipboard::read_text() {
  return owner_->read_text();
}

bool X11Clipboard::set_html(std::string_view document, std::string_view plain) {
  // Text targets get the plain string; text/html gets what html_part extracts from the document.
  return owner_->own(Payload{std::string(plain), x11::html_part(document)});
}

}  // namespace quillet
