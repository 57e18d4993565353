#include "backends/linux/xdg_autostart.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "backends/linux/home_folder.hpp"
#include "files/file_access.hpp"

namespace quillet {
namespace {

// Characters an Exec argument must quote, and those a backslash escapes inside the quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string quote_exec_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(kReservedInExec) == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  for (char c : argument) {
    if (kEscapedInQuotes.find(c) != std::string_view::npos) {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

// Field codes: a literal percent sign is written twice.
std::string escape_field_codes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') {
      out += '%';
    }
  }
  return out;
}

// The key file's own escapes of a string value, applied last.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) {
    return {};
  }
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

Result<std::filesystem::path> xdg_autostart_folder() {
  Result<std::filesystem::path> config = xdg_base_folder("XDG_CONFIG_HOME", ".config");
  if (!config) {
    return failure(config.error());
  }
  return *config / "autostart";
}

Result<std::filesystem::path> running_executable_path() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length < 0) {
    return failure(last_os_error_text());
  }
  if (static_cast<size_t>(length) >= sizeof buffer) {
    return failure(os_error_text(ENAMETOOLONG));
  }
  return std::filesystem::path(std::string(buffer, static_cast<size_t>(length)));
}

std::string desktop_exec_value(const std::filesystem::path& executable,
                               const std::vector<std::string>& arguments) {
  // The program path is always quoted, as a start-with-system entry holds it.
  std::string command = "\"";
  for (char c : executable.string()) {
    if (kEscapedInQuotes.find(c) != std::string_view::npos) {
      command += '\\';
    }
    command += c;
  }
  command += '"';
  for (const std::string& argument : arguments) {
    command += ' ';
    command += quote_exec_argument(argument);
  }
  return escape_string_value(escape_field_codes(command));
}

bool desktop_entry_enabled(std::string_view text) {
  bool in_entry = false;
  bool enabled = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_entry || line.starts_with('#') || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      enabled = false;
    }
  }
  return enabled;
}

XdgAutostart::XdgAutostart(std::filesystem::path folder, std::string product_name,
                           std::filesystem::path executable, std::vector<std::string> arguments)
    : folder_(std::move(folder)),
      entry_(folder_ / (product_name + ".desktop")),
      product_name_(std::move(product_name)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

Result<bool> XdgAutostart::is_enabled() {
  files::FileBytes entry;
  if (auto read = files::read_regular_file(entry_, 0, entry); !read) {
    // No entry: start with the session is simply off.
    if (read.error().is_missing()) {
      return false;
    }
    return failure(read.error());
  }
  return desktop_entry_enabled(entry.view());
}

Status XdgAutostart::enable() {
  if (auto created = files::create_folders(folder_); !created) {
    return failure(created.error());
  }
  // TryExec lets the session skip the entry once the program is gone (its package removed),
  // instead of failing to start it at every login.
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + product_name_ +
                            "\nTryExec=" + escape_string_value(executable_.string()) +
                            "\nExec=" + desktop_exec_value(executable_, arguments_) +
                            "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  // Durably replaced, so that a crash leaves the old entry or the new one, never half of one.
  if (auto written = files::replace_file_durably(entry_, entry); !written) {
    return failure(written.error());
  }
  return {};
}

Status XdgAutostart::disable() {
  if (auto removed = files::remove_file(entry_); !removed) {
    return failure(removed.error());
  }
  return {};
}

}  // namespace quillet
