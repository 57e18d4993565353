// Prints the program that a shortcut starts, as the shell resolves it:
//   shortcut_target.exe LINK
// writes the target's path as UTF-8 to standard output. Exits 1 when the shortcut cannot be read.
#include <windows.h>

#include <shlobj.h>

#include <string>

#include "base/wide_text.hpp"

namespace {

bool write_utf8(const std::wstring& text) {
  const std::string bytes = quillet::wide_to_utf8(text);
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) != FALSE;
}

std::wstring target_of(const wchar_t* link_path) {
  std::wstring target;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return target;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(file->Load(link_path, STGM_READ)) &&
        link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) {
      target = path;
    }
    file->Release();
  }
  link->Release();
  return target;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    return 2;
  }
  const std::wstring target = target_of(argv[1]);
  CoUninitialize();
  return !target.empty() && write_utf8(target) ? 0 : 1;
}
