// The Windows end-to-end tests' target application: a window "Quillet test target" with one
// multi-line Edit control. Every change of its text is written, as UTF-8, to the file named on
// the command line (replaced as a whole, so a reader never sees half a write). Escape empties the
// field: a classic Edit control has no select-all key.
#include <windows.h>

#include <string>

#include "base/wide_text.hpp"

namespace {

HWND g_edit = nullptr;
std::wstring g_output;

void write_content() {
  const int length = GetWindowTextLengthW(g_edit);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(g_edit, text.data(), length + 1)));
  const std::string bytes = quillet::wide_to_utf8(text);
  const std::wstring partial = g_output + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), g_output.c_str(), MOVEFILE_REPLACE_EXISTING);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(w_param) == EN_CHANGE) {
        write_content();
      }
      return 0;
    case WM_SETFOCUS:
      SetFocus(g_edit);
      return 0;
    case WM_SIZE:
      MoveWindow(g_edit, 0, 0, LOWORD(l_param), HIWORD(l_param), TRUE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, w_param, l_param);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  g_output = argv[1];
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = L"QuilletTestTarget";
  RegisterClassW(&window_class);
  HWND window =
      CreateWindowExW(0, window_class.lpszClassName, L"Quillet test target", WS_OVERLAPPEDWINDOW,
                      40, 80, 600, 300, nullptr, nullptr, module, nullptr);
  g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL,
                           0, 0, 600, 300, window, nullptr, module, nullptr);
  ShowWindow(window, SW_SHOW);
  SetFocus(g_edit);
  // The empty file tells the test that the window is up.
  write_content();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      // A multi-line Edit control reports no change for text set this way.
      SetWindowTextW(g_edit, L"");
      write_content();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
