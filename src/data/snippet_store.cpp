#include "data/snippet_store.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/app_config.hpp"
#include "base/os_error.hpp"
#include "data/json_writer.hpp"
#include "data/snippet_reader.hpp"
#include "data/snippets_file_layout.hpp"
#include "files/file_access.hpp"
#include "platform/app.hpp"
#include "platform/folders.hpp"

namespace quillet {
namespace {

constexpr std::string_view kFallbackFolderName = "quillet";
constexpr std::string_view kSnippetsFileName = "snippets.json";
constexpr std::string_view kUnreadableCopySuffix = ".unreadable-";

Result<std::filesystem::path> roaming_folder(const App& app) {
  if (!app.folders) {
    return failure("no folder resolver");
  }
  return app.folders->roaming_app_data();
}

std::filesystem::path resolve_data_dir(const App& app) {
  if (auto roaming = roaming_folder(app)) {
    return *roaming / kIdentifier;
  }
  if (auto again = roaming_folder(app)) {
    return *again / kFallbackFolderName;
  }
  return std::filesystem::path(kFallbackFolderName);
}

// Where the bytes of snippets.json really live: a symbolic link (a user who keeps the file in a
// synced folder) is followed, so that the replacement updates the linked file instead of
// turning the link into a plain file.
std::filesystem::path file_to_replace(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    return path;
  }
  auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

// Write the new file in parts of about this size.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

// Where a reader reads from: an open file, or a path opened again for every read (so that nothing
// holds the file between reads).
struct ReadFrom {
  std::shared_ptr<const files::FileHandle> file;
  std::filesystem::path path;
};

Result<std::shared_ptr<const files::FileHandle>> open_for_read(const ReadFrom& from) {
  if (from.file) {
    return from.file;
  }
  auto file = files::open_file(from.path, files::OpenMode::Read);
  if (!file) {
    return failure(file.error());
  }
  return std::make_shared<const files::FileHandle>(std::move(*file));
}

// A reader of the file from its start. With a stamp, every read first makes sure that the file
// has not been written to (or replaced, where it is opened again) since the stamp was taken.
std::unique_ptr<SnippetListReader> reader_of(ReadFrom from, std::uint64_t size,
                                             std::optional<files::FileStamp> stamp = {}) {
  std::uint64_t offset = 0;
  return std::make_unique<SnippetListReader>(
      [from = std::move(from), stamp, offset](char* into,
                                              std::size_t room) mutable -> Result<std::size_t> {
        auto file = open_for_read(from);
        if (!file) {
          return failure(std::move(file.error()));
        }
        if (stamp) {
          auto now = files::file_stamp(**file);
          if (!now) {
            return failure(now.error());
          }
          if (*now != *stamp) {
            return failure(std::string("the file was written to while it was read"));
          }
        }
        auto got = files::read_some_at(**file, offset, into, room);
        if (!got) {
          return failure(got.error());
        }
        offset += *got;
        return *got;
      },
      static_cast<std::size_t>(size));
}

std::unique_ptr<SnippetListReader> empty_list_reader() {
  bool given = false;
  return std::make_unique<SnippetListReader>(
      [given](char* into, std::size_t room) mutable -> Result<std::size_t> {
        if (given || room < 2) {
          return std::size_t{0};
        }
        given = true;
        into[0] = '[';
        into[1] = ']';
        return std::size_t{2};
      },
      2);
}

std::uint64_t size_or_zero(const files::FileHandle& file) {
  auto size = files::file_size(file);
  return size ? *size : 0;
}

// The whole file, from its start.
Result<std::string> all_bytes(const files::FileHandle& file) {
  std::string bytes(static_cast<std::size_t>(size_or_zero(file)), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      bytes.resize(bytes.size() * 2 + 4096);
    }
    auto got = files::read_some_at(file, filled, bytes.data() + filled, bytes.size() - filled);
    if (!got) {
      return failure(got.error());
    }
    if (*got == 0) {
      bytes.resize(filled);
      return bytes;
    }
    filled += *got;
  }
}

// Keeps the bytes of a file that read as the empty list before a save replaces them. An empty
// file holds nothing to keep.
Status keep_unreadable_bytes(const App& app, const std::filesystem::path& file) {
  auto handle = files::open_file(file, files::OpenMode::Read);
  if (!handle) {
    return failure(handle.error());
  }
  auto existing = all_bytes(*handle);
  if (!existing) {
    return failure(std::move(existing.error()));
  }
  if (existing->empty()) {
    return {};
  }
  const std::string suffix = std::string(kUnreadableCopySuffix) + now_unix_seconds(*app.clock);
  if (auto kept = files::write_new_file_beside(file, suffix, *existing); !kept) {
    return failure(kept.error());
  }
  return {};
}

// Why writing the new file stopped before the file system had its say.
enum class Stop : std::uint8_t { None, Unreadable, Refused };

}  // namespace

std::filesystem::path data_dir(const App& app) {
  auto dir = resolve_data_dir(app);
  std::error_code error;
  const bool inspected = std::filesystem::status_known(std::filesystem::status(dir, error));
  if (error || !inspected) {
    (void)files::create_folders(dir);
  }
  return dir;
}

std::filesystem::path snippets_file_path(const App& app) {
  return data_dir(app) / kSnippetsFileName;
}

bool visit_snippets(const App& app, const SnippetListReader::Visitor& visit) {
  auto file = files::open_file(snippets_file_path(app), files::OpenMode::Read);
  if (!file) {
    return file.error().is_missing();
  }
  const std::uint64_t size = size_or_zero(*file);
  auto reader = reader_of({std::make_shared<const files::FileHandle>(std::move(*file)), {}}, size);
  return static_cast<bool>(reader->read_to_end(visit));
}

SnippetList load_snippets(const App& app) {
  SnippetList list;
  if (!visit_snippets(
          app, [&list](const SnippetView& snippet) { list.push_back(snippet_of(snippet)); })) {
    list.clear();
  }
  return list;
}

struct StoredSnippets::Opened {
  bool readable = false;  // false: the list reads as empty
  ReadFrom from;
  std::uint64_t size = 0;
  files::FileStamp stamp;
};

StoredSnippets::StoredSnippets(std::shared_ptr<const Opened> opened) : opened_(std::move(opened)) {}

StoredSnippets StoredSnippets::open(const App& app) {
  auto opened = std::make_shared<Opened>();
  auto file = files::open_file(snippets_file_path(app), files::OpenMode::Read);
  if (!file) {
    return StoredSnippets(std::move(opened));
  }
  auto stamp = files::file_stamp(*file);
  if (!stamp) {
    return StoredSnippets(std::move(opened));
  }
  auto handle = std::make_shared<const files::FileHandle>(std::move(*file));
  if (reader_of({handle, {}}, stamp->size, *stamp)->read_to_end([](const SnippetView&) {})) {
    opened->readable = true;
    // Where an open file would keep a save from replacing it, the answer holds only its name
    // between reads; a save meanwhile then cuts the answer off.
    opened->from = files::kOpenFilesHoldTheirName ? ReadFrom{nullptr, snippets_file_path(app)}
                                                  : ReadFrom{std::move(handle), {}};
    opened->size = stamp->size;
    opened->stamp = *stamp;
  }
  return StoredSnippets(std::move(opened));
}

std::unique_ptr<SnippetListReader> StoredSnippets::read() const {
  if (!opened_->readable) {
    return empty_list_reader();
  }
  return reader_of(opened_->from, opened_->size, opened_->stamp);
}

Status save_snippets(const App& app, const SnippetList& list) {
  return rewrite_snippets(app, SnippetRewrite{
                                   {},
                                   [](const SnippetView&, const SnippetSink&) {},
                                   [&list](const SnippetSink& put) -> Status {
                                     for (const Snippet& snippet : list) {
                                       put(view_of(snippet));
                                     }
                                     return {};
                                   },
                               });
}

namespace {

// The change made without writing, for its refusals: it runs on the stored list as it reads
// (the empty list when it is unreadable or cannot be read at all).
Status refusal_of(const SnippetRewrite& rewrite,
                  const std::shared_ptr<const files::FileHandle>& stored) {
  const SnippetSink discard = [](const SnippetView&) {};
  if (rewrite.start) {
    rewrite.start();
  }
  if (stored) {
    auto reader = reader_of({stored, {}}, size_or_zero(*stored));
    if (!reader->read_to_end([&](const SnippetView& snippet) { rewrite.pass(snippet, discard); }) &&
        rewrite.start) {
      rewrite.start();
    }
  }
  return rewrite.finish(discard);
}

}  // namespace

Status rewrite_snippets(const App& app, const SnippetRewrite& rewrite) {
  const auto file = file_to_replace(snippets_file_path(app));
  std::shared_ptr<const files::FileHandle> stored;
  auto opened = files::open_file(file, files::OpenMode::Read);
  if (opened) {
    stored = std::make_shared<const files::FileHandle>(std::move(*opened));
  }
  // A file the user has write-protected stays as it is, and nothing is written beside it; a
  // file that cannot even be read cannot be kept, so the save must not go on. The change's own
  // refusals come first all the same.
  Status blocked;
  if (auto writable = files::check_may_write(file); !writable) {
    blocked = failure(writable.error());
  } else if (!opened && !opened.error().is_missing()) {
    blocked = failure(opened.error());
  }
  if (!blocked) {
    if (auto refused = refusal_of(rewrite, stored); !refused) {
      return refused;
    }
    return blocked;
  }
  // Each pass opens the file for itself and closes it before the new file takes its place: an
  // open file would keep a rename over it from succeeding on Windows.
  bool present = static_cast<bool>(stored);
  stored.reset();
  for (;;) {
    Stop stop = Stop::None;
    Status refused;
    const auto write_new_list = [&](const files::BytePut& put) -> files::FileStatus {
      stop = Stop::None;
      if (rewrite.start) {
        rewrite.start();
      }
      std::string part;
      SnippetListWriter writer(kSnippetsFileLayout);
      files::FileStatus written;
      const auto flush = [&] {
        if (written && !part.empty()) {
          written = put(part);
        }
        part.clear();
      };
      const SnippetSink sink = [&](const SnippetView& snippet) {
        writer.add(snippet, part);
        if (part.size() >= kWriteBytes) {
          flush();
        }
      };
      // The code of these stops is never shown: `stop` says what happened.
      if (present) {
        auto reading = files::open_file(file, files::OpenMode::Read);
        if (!reading) {
          return os_failure(reading.error());
        }
        const std::uint64_t size = size_or_zero(*reading);
        auto reader =
            reader_of({std::make_shared<const files::FileHandle>(std::move(*reading)), {}}, size);
        if (!reader->read_to_end(
                [&](const SnippetView& snippet) { rewrite.pass(snippet, sink); })) {
          stop = Stop::Unreadable;
          return os_failure(OsError{});
        }
      }
      if (auto finished = rewrite.finish(sink); !finished) {
        stop = Stop::Refused;
        refused = std::move(finished);
        return os_failure(OsError{});
      }
      writer.finish(part);
      flush();
      return written;
    };
    auto replaced = files::replace_file_durably(file, write_new_list);
    if (replaced) {
      return {};
    }
    if (stop == Stop::Refused) {
      return refused;
    }
    if (stop != Stop::Unreadable) {
      return failure(replaced.error());
    }
    // Read through, the stored list was no list: its bytes are kept, and the change is made
    // again on the empty list.
    if (auto kept = keep_unreadable_bytes(app, file); !kept) {
      return kept;
    }
    present = false;
  }
}

}  // namespace quillet
