/*
 * Manages the start-with-session entry in the XDG autostart folder: enable writes a desktop entry
 * that runs the given program with its arguments, disable deletes it, and is_enabled reads it
 * back. The Exec value is built in three layers, in order: each argument quoted for the command
 * line, percent signs doubled for field codes, then the key file's string escapes. An entry counts
 * as on unless its [Desktop Entry] group sets Hidden=true or X-GNOME-Autostart-enabled=false. The
 * entry is written to a .tmp file beside it and renamed over the old one.
 */
#include "platform/linux/xdg_autostart.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "platform/linux/home_folder.hpp"
#include "platform/os_error.hpp"

namespace quillet {
namespace {

// Characters an Exec argument must quote, and those a backslash escapes inside the quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// These four keep a meaning inside double quotes and get a backslash; the other reserved
// characters need only the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string quote_exec_argument(std::string_view argument) {
  // An empty argument is quoted as well, or it would vanish: a b becomes "a b" and $x becomes
  // "\$x".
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
    // A literal %f becomes %%f, which the launcher reads back as text rather than as a field code.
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
    // Applied after quoting, so a backslash added there is doubled too: \$ in the command is
    // stored as \\$.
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
  // The end also drops a carriage return, so lines ending in CRLF compare equal.
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

Status write_file_replacing(const std::filesystem::path& path, std::string_view text) {
  // Written beside the entry and renamed over it, so a failed write leaves no half entry.
  const std::filesystem::path temporary = path.string() + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return failure(last_os_error_text());
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried; zero bytes written counts as an error, so the loop cannot
    // spin.
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      const int error = errno;
      close(fd);
      unlink(temporary.c_str());
      return failure(os_error_text(error));
    }
    done += static_cast<size_t>(written);
  }
  // A write error may show only at close, so close is checked; a failed rename leaves the old
  // entry in place.
  if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return failure(os_error_text(error));
  }
  return {};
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
  // readlink adds no NUL and cuts silently, so a length that fills the whole buffer is refused as
  // possibly cut off.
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
  // Only the in-quote escapes apply, since the path is always inside quotes.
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
  // Starts true: an entry with neither key is on, and once a key turns it off nothing turns it
  // back on.
  bool enabled = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Keys count only inside [Desktop Entry]; those of any other group are skipped.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_entry || line.starts_with('#') || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    // Values compare exactly, so Hidden=True does not hide the entry.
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
  const int fd = open(entry_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No entry: start with the session is simply off.
    if (errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    return failure(last_os_error_text());
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      close(fd);
      return failure(os_error_text(error));
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return desktop_entry_enabled(text);
}

Status XdgAutostart::enable() {
  std::error_code error;
  // There is no error when the folder already exists, so enable may be called again.
  std::filesystem::create_directories(folder_, error);
  if (error) {
    return failure(os_error_text(error.value()));
  }
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + product_name_ +
                            "\nExec=" + desktop_exec_value(executable_, arguments_) +
                            "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return write_file_replacing(entry_, entry);
}

Status XdgAutostart::disable() {
  // A missing entry makes disable fail with the system's error text.
  if (unlink(entry_.c_str()) != 0) {
    return failure(last_os_error_text());
  }
  return {};
}

}  // namespace quillet
