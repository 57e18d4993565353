// Thread names on Windows: the thread's description, which debuggers and crash reports show.
#include <windows.h>

#include "base/wide_text.hpp"
#include "keyboard/thread_name.hpp"

namespace quillet {

void name_current_thread(std::string_view name) {
  // Windows has descriptions from Windows 10 1607 on; looked up at run time so that an older one
  // still starts the program.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description != nullptr) {
    set_description(GetCurrentThread(), utf8_to_wide(name).c_str());
  }
}

}  // namespace quillet
