// Names of export files: "Quillet词_YYYYMMDD_HHMMSS.csv" at UTC+8, and the first free variant of
// such a name in a folder, which backups before an import take in the same way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillet {

class Clock;

// The export's name for the clock's current moment, dated at UTC+8 whatever the system's zone.
std::string export_file_name(const Clock& clock);

// The names a new file called `name` may take in a folder, in the order to try them: folder/name,
// then "stem(n).csv" for n from 1 to 999, then "stem_<unix seconds>.csv".
std::vector<std::filesystem::path> numbered_file_names(const std::filesystem::path& folder,
                                                       const std::string& name, const Clock& clock);

// The first of numbered_file_names that nothing has, the last one without a test.
std::filesystem::path unique_export_path(const std::filesystem::path& folder,
                                         const std::string& name, const Clock& clock);

}  // namespace quillet
