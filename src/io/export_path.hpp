// Names of export files: "Quillet词_YYYYMMDD_HHMMSS.csv" at UTC+8, and the first free variant of
// such a name in a folder.
#pragma once

#include <filesystem>
#include <string>

namespace quillet {

class Clock;

// The export's name for the clock's current moment, dated at UTC+8 whatever the system's zone.
std::string export_file_name(const Clock& clock);

// folder/name when nothing of that name exists, else the first free "stem(n).csv" for n from 1
// to 999, else "stem_<unix seconds>.csv" without a further test.
std::filesystem::path unique_export_path(const std::filesystem::path& folder,
                                         const std::string& name, const Clock& clock);

}  // namespace quillet
