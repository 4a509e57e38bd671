// Whole document texts edited by tests, with their sum (WZDBTextSum).
#pragma once

#include <string>

namespace wztest {

// A saved whole text edited as a newer program or a peer writes one: with
// its sum made again for the edited bytes, in its place.
std::string resummed(const std::string& text);
// A saved whole text as a person editing it, or an earlier build, leaves it:
// without the lines of its sum and its count of records.
std::string unsummed(const std::string& text);

} // namespace wztest
