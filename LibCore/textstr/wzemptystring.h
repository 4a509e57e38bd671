#pragma once

#include <string>

// The one empty text of the program, for a function that returns a reference
// to a text it may not have and for an argument that is "no text". Defined
// once here (inline, so every unit shares the same object) rather than as a
// file-local copy in each source.
inline const std::string C_WZEmptyString;
