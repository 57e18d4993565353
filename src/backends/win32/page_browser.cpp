#include "backends/win32/page_browser.hpp"

#include <shellapi.h>

#include <algorithm>

#include "backends/win32/com_apartment.hpp"
#include "base/os_error.hpp"
#include "base/wide_text.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

constexpr const wchar_t* kEdgeAppPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

// The key's default value when it is text.
std::optional<std::wstring> default_value(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring value;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS) {
      value.clear();
    }
  }
  RegCloseKey(key);
  // The data need not end with a zero.
  value.resize(wcsnlen(value.c_str(), std::min<std::size_t>(value.size(), size / sizeof(wchar_t))));
  // Some installers write the path in quotes.
  if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value.empty()) {
    return std::nullopt;
  }
  return value;
}

struct WindowSearch {
  const std::vector<DWORD>* processes;
  HWND found = nullptr;
  std::vector<HWND>* all = nullptr;
};

BOOL CALLBACK visit_window(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::find(search->processes->begin(), search->processes->end(), process) ==
      search->processes->end()) {
    return TRUE;
  }
  if (search->all != nullptr) {
    search->all->push_back(window);
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

}  // namespace

std::optional<std::wstring> find_edge() {
  if (std::optional<std::wstring> user = default_value(HKEY_CURRENT_USER, kEdgeAppPath)) {
    return user;
  }
  return default_value(HKEY_LOCAL_MACHINE, kEdgeAppPath);
}

std::wstring quote_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring edge_command_line(std::wstring_view edge, std::string_view address,
                               const AppWindowPlan& plan) {
  std::vector<std::wstring> arguments{
      L"--app=" + utf8_to_wide(address),
      L"--user-data-dir=" + plan.profile_folder.wstring(),
      L"--disk-cache-dir=" + plan.cache_folder.wstring(),
      L"--window-size=" + std::to_wstring(plan.width) + L"," + std::to_wstring(plan.height),
      // A profile of its own would otherwise greet the user with the browser's first-run pages.
      L"--no-first-run",
      L"--no-default-browser-check",
  };
  if (plan.position) {
    arguments.push_back(L"--window-position=" + std::to_wstring(plan.position->x) + L"," +
                        std::to_wstring(plan.position->y));
  }
  std::wstring line = quote_argument(edge);
  for (const std::wstring& argument : arguments) {
    line += L' ';
    line += quote_argument(argument);
  }
  return line;
}

POINT centred_position(int width, int height) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return POINT{area.left + std::max(0L, (area.right - area.left - width) / 2),
               area.top + std::max(0L, (area.bottom - area.top - height) / 2)};
}

PageBrowser::~PageBrowser() {
  for (HANDLE process : processes_) {
    CloseHandle(process);
  }
}

Status PageBrowser::open(std::string_view address) {
  if (std::optional<std::wstring> edge = find_edge()) {
    std::wstring line = edge_command_line(*edge, address, plan_);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(edge->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started)) {
      CloseHandle(started.hThread);
      processes_.push_back(started.hProcess);
      log::info(log::kTargetApp, "🪟 页面在 Microsoft Edge 的应用窗口中打开");
      return {};
    }
    log::warn(log::kTargetApp, "⚠️ 无法启动 Microsoft Edge ({}): {}", wide_to_utf8(*edge),
              last_os_error_text());
  }
  const ComApartment com;
  const std::wstring url = utf8_to_wide(address);
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = L"open";
  execute.lpFile = url.c_str();
  execute.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&execute)) {
    return failure("cannot open the page in the default browser: " + last_os_error_text());
  }
  // A browser that was running already takes the address over and starts nothing new.
  if (execute.hProcess != nullptr) {
    processes_.push_back(execute.hProcess);
  }
  log::info(log::kTargetApp, "🪟 页面在默认浏览器中打开");
  return {};
}

std::vector<DWORD> PageBrowser::live_process_ids() {
  std::erase_if(processes_, [](HANDLE process) {
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
      return false;
    }
    CloseHandle(process);
    return true;
  });
  std::vector<DWORD> ids;
  for (HANDLE process : processes_) {
    ids.push_back(GetProcessId(process));
  }
  return ids;
}

HWND PageBrowser::window() {
  const std::vector<DWORD> ids = live_process_ids();
  if (ids.empty()) {
    return nullptr;
  }
  WindowSearch search{&ids};
  EnumWindows(&visit_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PageBrowser::close_windows() {
  const std::vector<DWORD> ids = live_process_ids();
  if (ids.empty()) {
    return;
  }
  std::vector<HWND> windows;
  WindowSearch search{&ids, nullptr, &windows};
  EnumWindows(&visit_window, reinterpret_cast<LPARAM>(&search));
  for (HWND window : windows) {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
}

}  // namespace quillet
