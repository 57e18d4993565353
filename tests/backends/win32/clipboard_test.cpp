#include "backends/win32/win32_clipboard.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace quillet {
namespace {

using namespace std::string_literals;

// Another program holding the clipboard open, until it is let go. (Threads of one process do
// not keep each other out of the clipboard under Wine.)
class ClipboardHolder {
 public:
  ClipboardHolder() {
    const std::wstring tag =
        std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount64());
    const std::wstring held_name = L"quillet-test-held-" + tag;
    const std::wstring release_name = L"quillet-test-release-" + tag;
    held_event_ = CreateEventW(nullptr, TRUE, FALSE, held_name.c_str());
    release_event_ = CreateEventW(nullptr, TRUE, FALSE, release_name.c_str());
    std::wstring command = L"\"" + helper_path() + L"\" " + held_name + L" " + release_name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process_) == FALSE) {
      return;
    }
    const HANDLE waits[] = {held_event_, process_.hProcess};
    held_ = WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  ~ClipboardHolder() {
    SetEvent(release_event_);
    if (process_.hProcess != nullptr) {
      WaitForSingleObject(process_.hProcess, 20000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(held_event_);
    CloseHandle(release_event_);
  }
  bool held() const { return held_; }

 private:
  static std::wstring helper_path() {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring path(own, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"clipboard_holder.exe";
  }

  HANDLE held_event_ = nullptr;
  HANDLE release_event_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool held_ = false;
};

// The bytes of a format on the clipboard, as a block holds them; none when it has no such data.
std::optional<std::string> clipboard_block(UINT format) {
  if (OpenClipboard(nullptr) == FALSE) {
    ADD_FAILURE() << "the clipboard cannot be opened";
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (HANDLE block = GetClipboardData(format)) {
    if (const void* data = GlobalLock(block)) {
      bytes.emplace(static_cast<const char*>(data), GlobalSize(block));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return bytes;
}

void put_block(UINT format, const std::string& bytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(format, block), nullptr);
  CloseClipboard();
}

std::string utf16_bytes(const std::wstring& units) {
  return {reinterpret_cast<const char*>(units.data()), units.size() * sizeof(wchar_t)};
}

UINT html_format() {
  return RegisterClipboardFormatW(L"HTML Format");
}

class Win32ClipboardTest : public ::testing::Test {
 protected:
  Win32Clipboard clipboard_;
};

class TextRoundTrip : public Win32ClipboardTest,
                      public ::testing::WithParamInterface<std::string> {};

TEST_P(TextRoundTrip, PutsUnicodeTextAndReadsItBack) {
  clipboard_.set_text(GetParam());
  EXPECT_EQ(clipboard_.read_text(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
                         ::testing::Values(""s, "hello"s, "你好，世界\r\n第二行"s,
                                           "emoji 🚀 beyond the basic plane"s));

TEST_F(Win32ClipboardTest, TextGoesOnAsUtf16WithOneNulUnit) {
  clipboard_.set_text("a词");
  EXPECT_EQ(clipboard_block(CF_UNICODETEXT), utf16_bytes(L"a词"s + L'\0'));
}

TEST_F(Win32ClipboardTest, AnEmptyTextIsTheNulUnitAlone) {
  clipboard_.set_text("");
  EXPECT_EQ(clipboard_block(CF_UNICODETEXT), utf16_bytes(L"\0"s));
}

TEST_F(Win32ClipboardTest, ReadingEndsAtTheFirstNul) {
  put_block(CF_UNICODETEXT, utf16_bytes(L"ab\0cd\0"s));
  EXPECT_EQ(clipboard_.read_text(), "ab");
}

TEST_F(Win32ClipboardTest, AClipboardWithoutTextReadsAsNone) {
  put_block(html_format(), "<b>x</b>"s + '\0');
  EXPECT_EQ(clipboard_.read_text(), std::nullopt);
}

TEST_F(Win32ClipboardTest, HtmlPutsThePlainTextAndTheDocumentWithANulByte) {
  clipboard_.set_text("before");
  const std::string document = "Version:0.9\r\n<html>词</html>";
  ASSERT_TRUE(clipboard_.set_html(document, "plain 词"));

  EXPECT_EQ(clipboard_.read_text(), "plain 词");
  EXPECT_EQ(clipboard_block(CF_UNICODETEXT), utf16_bytes(L"plain 词"s + L'\0'));
  const std::optional<std::string> html = clipboard_block(html_format());
  ASSERT_TRUE(html);
  EXPECT_EQ(*html, document + '\0');
}

TEST_F(Win32ClipboardTest, AHeldClipboardTakesNoHtmlAndSaysSo) {
  clipboard_.set_text("kept");
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(clipboard_.set_html("<b>x</b>", "x"));
  }
  EXPECT_EQ(clipboard_.read_text(), "kept");
}

TEST_F(Win32ClipboardTest, AHeldClipboardIsGivenUpSilentlyForText) {
  clipboard_.set_text("kept");
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(clipboard_.read_text(), std::nullopt);
    clipboard_.set_text("lost");
  }
  EXPECT_EQ(clipboard_.read_text(), "kept");
}

TEST_F(Win32ClipboardTest, EveryOperationLeavesTheClipboardClosed) {
  clipboard_.set_text("x");
  (void)clipboard_.read_text();
  ASSERT_TRUE(clipboard_.set_html("<i>x</i>", "x"));
  // Closed, so another program can open it at once.
  ClipboardHolder holder;
  EXPECT_TRUE(holder.held());
}

}  // namespace
}  // namespace quillet
