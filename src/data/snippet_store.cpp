#include "data/snippet_store.hpp"

#include <string_view>
#include <system_error>

#include "app/app_config.hpp"
#include "data/snippet_reader.hpp"
#include "data/snippets_file_layout.hpp"
#include "data/spare_slot.hpp"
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

// A read buffer kept for the next load or save. Never destroyed: a thread may still be loading
// while the process exits.
SpareSlot<files::FileBytes>& spare_read_buffer() {
  static auto* slot = new SpareSlot<files::FileBytes>;
  return *slot;
}

// The rendered text of the last save, whose memory the next save reuses. Never destroyed, as the
// read buffer.
SpareSlot<std::string>& spare_render_buffer() {
  static auto* slot = new SpareSlot<std::string>;
  return *slot;
}

// Keeps the bytes of a file that would read as the empty list before a save replaces them.
// A missing or empty file holds nothing to keep; a file that cannot even be read cannot be
// kept, so the save must not go on.

Status keep_unreadable_bytes(const App& app, const std::filesystem::path& file,
                             files::FileBytes& existing) {
  if (auto read = files::read_regular_file(file, kSnippetReaderPadding, existing); !read) {
    if (read.error().is_missing()) {
      return {};
    }
    return failure(read.error());
  }
  if (existing.size == 0 || check_padded_snippet_list(existing.view())) {
    return {};
  }
  const std::string suffix = std::string(kUnreadableCopySuffix) + now_unix_seconds(*app.clock);
  auto kept = files::write_new_file_beside(file, suffix, existing.view());
  if (!kept) {
    return failure(kept.error());
  }
  return {};
}

Status keep_unreadable_file(const App& app, const std::filesystem::path& file) {
  auto existing = spare_read_buffer().take();
  auto kept = keep_unreadable_bytes(app, file, *existing);
  spare_read_buffer().give_back(std::move(existing));
  return kept;
}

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

SnippetList load_snippets(const App& app) {
  auto bytes = spare_read_buffer().take();
  SnippetList list;
  if (files::read_regular_file(snippets_file_path(app), kSnippetReaderPadding, *bytes)) {
    if (auto read = read_padded_snippet_list(bytes->view())) {
      list = std::move(*read);
    }
  }
  spare_read_buffer().give_back(std::move(bytes));
  return list;
}

Status save_snippets(const App& app, const SnippetList& list) {
  const auto file = file_to_replace(snippets_file_path(app));
  // A file the user has write-protected stays as it is, and nothing is written beside it.
  if (auto writable = files::check_may_write(file); !writable) {
    return failure(writable.error());
  }
  auto text = spare_render_buffer().take();
  render_snippets_file(list, *text);
  auto saved = keep_unreadable_file(app, file);
  if (saved) {
    if (auto replaced = files::replace_file_durably(file, *text); !replaced) {
      saved = failure(replaced.error());
    }
  }
  spare_render_buffer().give_back(std::move(text));
  return saved;
}

}  // namespace quillet
