#pragma once

// Copies a NUL-terminated text into a new array owned by the caller (release
// it with delete[]). When `slot` is given and `release` is non-zero, the array
// *slot points to is released first; when `slot` is given it receives the new
// array. A null `source` gives a one-byte array holding just the NUL.
char* wz_copy_string(const char* source, char** slot, int release);
