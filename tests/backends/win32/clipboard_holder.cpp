// Another program that holds the clipboard open: it opens it for a window of its own, signals
// the event named by its first argument, and closes it once the event named by its second is set.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    return 2;
  }
  HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
  HWND window =
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (held == nullptr || release == nullptr || OpenClipboard(window) == FALSE) {
    return 1;
  }
  SetEvent(held);
  WaitForSingleObject(release, 30000);
  CloseClipboard();
  DestroyWindow(window);
  return 0;
}
