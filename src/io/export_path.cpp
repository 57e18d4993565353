/*
 * Builds export file names from a clock and lists the paths a new file may take in a folder.
 * export_file_name shifts the clock's Unix seconds by eight hours and splits them with std::chrono
 * calendar types. numbered_file_names builds the plain name, its numbered variants and a
 * timestamped last resort. unique_export_path probes that list in order against the file system.
 */
#include "io/export_path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>

#include "data/snippet.hpp"
#include "files/file_access.hpp"
#include "platform/clock.hpp"

namespace quillet {

namespace {

// Added to the Unix seconds before splitting into date and time, so the system's own time zone
// never enters the name.
constexpr std::int64_t kChinaStandardOffset = 8 * 3600;
constexpr int kNumberedNames = 999;

// Anything the file system gives metadata for is taken; every failure to ask counts as free.
bool is_taken(const std::filesystem::path& path) {
  // The error_code overload makes a missing or unreadable path count as free instead of throwing.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

std::string stem_of(const std::string& name) {
  constexpr std::string_view kExtension = ".csv";
  // The size test keeps a name that is only ".csv" whole rather than leaving an empty stem;
  // "a.csv" gives "a", while "notes.txt" stays as it is and its variants become
  // "notes.txt(1).csv".
  if (name.size() > kExtension.size() && name.ends_with(kExtension)) {
    return name.substr(0, name.size() - kExtension.size());
  }
  return name;
}

std::int64_t seconds_since_1970(const Clock& clock) {
  const auto seconds =
      std::chrono::floor<std::chrono::seconds>(clock.now().time_since_epoch()).count();
  // A clock before 1970 is clamped to 0, which export_file_name turns into 08:00:00 on 1970-01-01.
  return std::max<std::int64_t>(seconds, 0);
}

}  // namespace

std::string export_file_name(const Clock& clock) {
  using namespace std::chrono;
  // Example: 0 seconds become local 28800, which splits into day 1970-01-01 and time 08:00:00,
  // giving "Quillet词_19700101_080000.csv".
  const sys_seconds local{seconds{seconds_since_1970(clock) + kChinaStandardOffset}};
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss time{local - day};
  return fmt::format("Quillet词_{:04}{:02}{:02}_{:02}{:02}{:02}.csv", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::vector<std::filesystem::path> numbered_file_names(const std::filesystem::path& folder,
                                                       const std::string& name,
                                                       const Clock& clock) {
  const std::string stem = stem_of(name);
  std::vector<std::filesystem::path> names;
  // The plain name, the numbered ones and the timestamped one: 1001 entries.
  names.reserve(kNumberedNames + 2);
  names.push_back(folder / files::utf8_path(name));
  for (int number = 1; number <= kNumberedNames; ++number) {
    names.push_back(folder / files::utf8_path(fmt::format("{}({}).csv", stem, number)));
  }
  names.push_back(folder /
                  files::utf8_path(fmt::format("{}_{}.csv", stem, now_unix_seconds(clock))));
  return names;
}

std::filesystem::path unique_export_path(const std::filesystem::path& folder,
                                         const std::string& name, const Clock& clock) {
  const auto names = numbered_file_names(folder, name, clock);
  // The search range stops before the last entry, so when all earlier names are taken find_if
  // yields std::prev(names.end()), the timestamped name, unprobed; names is never empty, so the
  // dereference always has an element.
  return *std::find_if(names.begin(), std::prev(names.end()),
                       [](const std::filesystem::path& path) { return !is_taken(path); });
}

}  // namespace quillet
