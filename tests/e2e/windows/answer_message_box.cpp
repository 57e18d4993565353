// Answers a message box as its user would, after reading it as Windows shows it:
//   answer_message_box.exe TITLE OUTPUT
// waits up to a minute for a message box (a dialog of the class "#32770") titled TITLE, writes
// the texts of its static controls, one a line, as UTF-8 to OUTPUT, and presses its OK button.
// Exits 0 once it has answered, 1 when no such box came.
#include <windows.h>

#include <string>

#include "base/wide_text.hpp"

namespace {

constexpr DWORD kWaitMs = 60'000;
constexpr DWORD kPollMs = 50;

std::wstring g_text;

BOOL CALLBACK collect_static_text(HWND control, LPARAM /*unused*/) {
  wchar_t class_name[32] = {};
  GetClassNameW(control, class_name, static_cast<int>(std::size(class_name)));
  if (lstrcmpiW(class_name, L"Static") != 0) {
    return TRUE;
  }
  const int length = GetWindowTextLengthW(control);
  if (length > 0) {
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    g_text += text + L"\n";
  }
  return TRUE;
}

bool write_utf8(const std::wstring& path, const std::wstring& text) {
  const std::string bytes = quillet::wide_to_utf8(text);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return wrote != FALSE && written == bytes.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    return 2;
  }
  const ULONGLONG deadline = GetTickCount64() + kWaitMs;
  HWND box = nullptr;
  while ((box = FindWindowW(L"#32770", argv[1])) == nullptr) {
    if (GetTickCount64() > deadline) {
      return 1;
    }
    Sleep(kPollMs);
  }
  EnumChildWindows(box, collect_static_text, 0);
  if (!write_utf8(argv[2], g_text)) {
    return 3;
  }
  HWND ok = GetDlgItem(box, IDOK);
  if (ok == nullptr) {
    return 4;
  }
  // What the button tells its dialog when clicked; a click itself needs the box to be active.
  SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  return 0;
}
