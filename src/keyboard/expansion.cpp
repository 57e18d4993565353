#include "keyboard/expansion.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "data/snippet_store.hpp"
#include "keyboard/clipboard_access.hpp"
#include "keyboard/clipboard_payload.hpp"
#include "keyboard/listener_state.hpp"
#include "keyboard/synthetic_keys.hpp"
#include "keyboard/trigger_match.hpp"
#include "log/logging.hpp"
#include "platform/sleeper.hpp"
#include "text/unicode_text.hpp"

namespace quillet {
namespace {

using std::chrono::milliseconds;

// The focused application must have received the trigger key before it gets Backspaces.
constexpr milliseconds kBeforeBackspaces{300};
constexpr milliseconds kAfterBackspaces{80};
constexpr milliseconds kBeforeTextPaste{50};
constexpr milliseconds kBeforeHtmlPaste{100};
// The application reads the clipboard after Ctrl+V; restoring too early would paste the old text.
constexpr milliseconds kBeforeRestore{500};

bool is_html(std::string_view content) {
  return content.find('<') != std::string_view::npos && content.find('>') != std::string_view::npos;
}

void paste_text(const App& app, std::string_view content) {
  set_clipboard_text(app, content);
  app.sleeper->sleep(kBeforeTextPaste);
  send_paste(app);
}

void paste_html(const App& app, std::string_view content) {
  const std::string plain = html_to_plain_text(content);
  const std::optional<std::string> saved = read_clipboard_text(app);
  const std::string document = build_cf_html(content);
  set_clipboard_html(app, document, plain);
  app.sleeper->sleep(kBeforeHtmlPaste);
  send_paste(app);
  app.sleeper->sleep(kBeforeRestore);
  if (saved) {
    set_clipboard_text(app, *saved);
  }
}

void replace_guarded(const App& app, std::string_view word, std::string_view content,
                     bool extra) noexcept {
  try {
    enter_replace(app, word, content, extra);
  } catch (...) {
    log::error(log::kTargetKeyboard, "[PANIC] enter_replace 内部崩溃，强制恢复");
  }
}

}  // namespace

void enter_replace(const App& app, std::string_view word, std::string_view content, bool extra) {
  const std::size_t count = text::count_characters(word) + (extra ? 1 : 0);
  const bool html = is_html(content);
  log::info(log::kTargetKeyboard, "[REPLACE] trigger=\"{}\" len={}, content={} chars, html={}",
            word, count, text::count_characters(content), html);
  app.sleeper->sleep(kBeforeBackspaces);
  send_backspaces(app, count);
  app.sleeper->sleep(kAfterBackspaces);
  if (html) {
    paste_html(app, content);
  } else {
    paste_text(app, content);
  }
  log::info(log::kTargetKeyboard, "[REPLACE] ✅ 完成: '{}'", word);
}

void expand_typed_word(ExpansionJob job) {
  const SnippetList snippets = load_snippets(job.app);
  if (const Snippet* hit = find_trigger_match(snippets, job.word)) {
    log::info(log::kTargetKeyboard, "✅ 命中: '{}' → '{}' (extra={})", job.word, hit->trigger,
              job.extra);
    replace_guarded(job.app, job.word, hit->content, job.extra);
  } else {
    // The typed word may be anything the user typed, a password included: never log it.
    log::info(log::kTargetKeyboard, "⏭️ 未命中");
  }
  clear_typed_buffer();
  REPLACING.store(false);
  log::info(log::kTargetKeyboard, "[DEBUG] 替换完成");
}

void start_expansion_thread(ExpansionJob job) noexcept {
  std::thread(expand_typed_word, std::move(job)).detach();
}

}  // namespace quillet
