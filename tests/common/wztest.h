// Helpers shared by the unit tests.
#pragma once

#include <string>

namespace wztest {

// The private root folder of this test process (HOME and the XDG folders
// point below it); removed when the process ends.
const std::string& root_dir();

// A fresh, empty folder below the root, unique within the process.
std::string temp_dir();

// Writes a whole file (binary) and reads one back; read gives "" when missing.
void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);

} // namespace wztest
