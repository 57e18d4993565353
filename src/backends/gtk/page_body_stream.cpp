#include "backends/gtk/page_body_stream.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace quillet {

PageBody::PageBody(std::string first, PageBodyMore more)
    : part_(std::move(first)), more_(std::move(more)) {}

gssize PageBody::read(void* buffer, std::size_t count, GError** error) {
  while (at_ == part_.size() && more_) {
    part_.clear();
    at_ = 0;
    auto more = more_(part_);
    if (!more) {
      let_go();
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, more.error().c_str());
      return -1;
    }
    if (!*more) {
      more_ = nullptr;
    }
  }
  const std::size_t count_here = std::min({count, kPageBodyReadBytes, part_.size() - at_});
  std::memcpy(buffer, part_.data() + at_, count_here);
  at_ += count_here;
  return static_cast<gssize>(count_here);
}

void PageBody::let_go() {
  if (!ended()) {
    cut_off_ = true;
  }
  more_ = nullptr;
  std::string().swap(part_);
  at_ = 0;
}

namespace {

struct Share {
  std::shared_ptr<PageBody> body;
  std::size_t left = 0;  // bytes of the body this stream may still give
};

struct BodyStream {
  GInputStream parent;
  Share* share;
};

struct BodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(BodyStream, body_stream, G_TYPE_INPUT_STREAM)

Share& share_of(GInputStream* stream) {
  return *reinterpret_cast<BodyStream*>(stream)->share;
}

gssize read_share(GInputStream* stream, void* buffer, gsize count, GError** error) {
  Share& share = share_of(stream);
  if (share.left == 0) {
    return 0;
  }
  const gssize got = share.body->read(buffer, std::min(count, share.left), error);
  if (got > 0) {
    share.left -= static_cast<std::size_t>(got);
  }
  return got;
}

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* /*cancellable*/,
               GError** error) {
  return read_share(stream, buffer, count, error);
}

// On the caller's thread, the main one; the task answers on the loop's next turn.
void read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  GError* error = nullptr;
  const gssize got = read_share(stream, buffer, count, &error);
  if (got < 0) {
    g_task_return_error(task, error);
  } else {
    g_task_return_int(task, got);
  }
  g_object_unref(task);
}

gssize read_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

// A stream closed before the end of its share was given up: the body's rest goes with it, the
// open file behind it included. One closed at the end of its share leaves the rest to the next.
gboolean close_fn(GInputStream* stream, GCancellable* /*cancellable*/, GError** /*error*/) {
  Share& share = share_of(stream);
  if (share.left > 0) {
    share.body->let_go();
  }
  return TRUE;
}

void close_async(GInputStream* stream, int priority, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  g_task_return_boolean(task, close_fn(stream, cancellable, nullptr));
  g_object_unref(task);
}

gboolean close_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize(GObject* object) {
  delete reinterpret_cast<BodyStream*>(object)->share;
  G_OBJECT_CLASS(body_stream_parent_class)->finalize(object);
}

void body_stream_class_init(BodyStreamClass* type) {
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = read_fn;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_fn;
  stream->close_async = close_async;
  stream->close_finish = close_finish;
  G_OBJECT_CLASS(type)->finalize = finalize;
}

void body_stream_init(BodyStream* stream) {
  stream->share = new Share;
}

}  // namespace

GInputStream* page_body_stream(std::shared_ptr<PageBody> body, std::size_t share) {
  auto* stream = static_cast<BodyStream*>(g_object_new(body_stream_get_type(), nullptr));
  stream->share->body = std::move(body);
  stream->share->left = share;
  return G_INPUT_STREAM(stream);
}

GInputStream* page_body_stream(std::string body, PageBodyMore more) {
  return page_body_stream(std::make_shared<PageBody>(std::move(body), std::move(more)));
}

}  // namespace quillet
