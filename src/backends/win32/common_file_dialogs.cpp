#include "backends/win32/common_file_dialogs.hpp"

#include <shobjidl.h>

#include "backends/win32/com_apartment.hpp"
#include "base/wide_text.hpp"

namespace quillet {
namespace {

template <class T>
struct Released {
  T* object = nullptr;
  ~Released() {
    if (object != nullptr) {
      object->Release();
    }
  }
};

// Shows the dialog; the file system path of what was picked, or none when it was closed.
std::optional<std::filesystem::path> run(IFileOpenDialog* dialog, HWND owner) {
  // Owned by the page's window, it stands in front of it, although that window is another
  // process's.
  if (FAILED(dialog->Show(owner))) {
    return std::nullopt;
  }
  Released<IShellItem> item;
  if (FAILED(dialog->GetResult(&item.object))) {
    return std::nullopt;
  }
  PWSTR path = nullptr;
  if (FAILED(item.object->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
    return std::nullopt;
  }
  std::filesystem::path picked(path);
  CoTaskMemFree(path);
  return picked;
}

}  // namespace

std::wstring extension_patterns(const std::vector<std::string>& extensions) {
  std::wstring patterns;
  for (const std::string& extension : extensions) {
    if (!patterns.empty()) {
      patterns += L';';
    }
    patterns += L"*." + utf8_to_wide(extension);
  }
  return patterns;
}

std::optional<std::filesystem::path> CommonFileDialogs::pick_file(
    std::string_view filter_name, const std::vector<std::string>& extensions) {
  const ComApartment com;
  Released<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog.object)))) {
    return std::nullopt;
  }
  const std::wstring name = utf8_to_wide(filter_name);
  const std::wstring patterns = extension_patterns(extensions);
  const COMDLG_FILTERSPEC filter{name.c_str(), patterns.c_str()};
  dialog.object->SetFileTypes(1, &filter);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.object->GetOptions(&options);
  dialog.object->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
  return run(dialog.object, owner_ ? owner_() : nullptr);
}

std::optional<std::filesystem::path> CommonFileDialogs::pick_folder(std::string_view title) {
  const ComApartment com;
  Released<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog.object)))) {
    return std::nullopt;
  }
  dialog.object->SetTitle(utf8_to_wide(title).c_str());
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.object->GetOptions(&options);
  dialog.object->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_PICKFOLDERS);
  return run(dialog.object, owner_ ? owner_() : nullptr);
}

}  // namespace quillet
