// What quillet.exe carries for Windows to read before any of its code runs: the manifest's
// settings and the version resource, read through the system's own calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.hpp"

namespace quillet {
namespace {

std::filesystem::path program_path() {
  std::wstring own(MAX_PATH, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  return (std::filesystem::path(own).parent_path() / QUILLET_PROGRAM_FROM_TEST).lexically_normal();
}

constexpr wchar_t kSettings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr wchar_t kSettings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// A setting of the manifest's windowsSettings as the system's activation context reads it.
std::optional<std::wstring> manifest_setting(const wchar_t* name_space, const wchar_t* name) {
  const std::wstring program = program_path().wstring();
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = program.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "no manifest in " << program_path() << ": " << GetLastError();
    return std::nullopt;
  }
  wchar_t value[128] = {};
  SIZE_T written = 0;
  const BOOL found =
      QueryActCtxSettingsW(0, context, name_space, name, value, std::size(value), &written);
  ReleaseActCtx(context);
  if (!found) {
    return std::nullopt;
  }
  return std::wstring(value);
}

std::string version_text(const char* name) {
  const std::wstring program = program_path().wstring();
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, block.data())) {
    return {};
  }
  const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return {};
  }
  return std::string(value);
}

TEST(WindowsProgramResources, TheManifestAsksToDrawAtEachScreensOwnScale) {
  EXPECT_EQ(manifest_setting(kSettings2016, L"dpiAwareness"), L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(manifest_setting(kSettings2005, L"dpiAware"), L"true/pm");
}

TEST(WindowsProgramResources, TheVersionResourceCarriesTheProgramsIdentity) {
  EXPECT_EQ(version_text("ProductName"), kProductName);
  EXPECT_EQ(version_text("FileDescription"), kProductName);
  EXPECT_EQ(version_text("CompanyName"), kCompanyName);
  EXPECT_EQ(version_text("ProductVersion"), kVersion);
  EXPECT_EQ(version_text("FileVersion"), kVersion);
}

}  // namespace
}  // namespace quillet
