#pragma once

#include <string>
#include <vector>

// Scanning and extraction on text by byte position.
//
// Positions and results are int byte indices. A delimiter that is not found is
// reported as the length of the text, so the result can always serve as the
// end of a substring. Bad positions and null arrays are raised at error
// severity (WZErrC_StringBounds, WZErrC_Assert); when the error action returns
// instead of throwing, the functions give 0 and leave their target empty.

// Index of the first `ch` at or after `pos`, or the size of `source`.
// Requires 0 <= pos < size.
int wz_move_to(const std::string& source, char ch, int pos);
// Index of the first occurrence of `match` at or after `pos`, or the size of
// `source`; an empty `match` is found at `pos`. Requires 0 <= pos <= size.
int wz_move_to(const std::string& source, const std::string& match, int pos);
// Sets `target` to the bytes from `pos` up to the first `ch` (or to the end)
// and returns the index of that `ch` (or the size). Requires 0 <= pos <= size.
int wz_read_to(const std::string& source, std::string& target, char ch, int pos);
// The same with a substring delimiter.
int wz_read_to(const std::string& source, std::string& target, const std::string& match, int pos);

// Forms on NUL-terminated arrays; 0 <= pos <= strlen(source) is accepted.
// An empty `match` is never found here (the result is the string length).
int wz_move_to(const char* source, char ch, int pos);
int wz_move_to(const char* source, const char* match, int pos);
// Copy at most length - 1 bytes into `target` (always NUL-terminated); the
// result is the delimiter's index however small `target` is.
int wz_read_to(const char* source, char* target, int length, char ch, int pos);
int wz_read_to(const char* source, char* target, int length, const char* match, int pos);

// True for A-Z and a-z only: no locale, and no byte of a multi-byte UTF-8
// character.
inline bool wz_is_ascii_letter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Splits `text` at the first `separator`: the bytes before it go to `tag`, all
// after it (further separators included) to `value`. Without a separator the
// tag is empty and the value is the whole text. Always WZErrC_ok.
int wz_tag_value(const std::string& text, char separator, std::string& tag, std::string& value);

// Replaces occurrences of `from` by `to`, left to right, never searching the
// inserted text again. Unchanged when `from` is empty or equals `to`.
std::string wz_replace_substr(const std::string& text, const std::string& from, const std::string& to, bool first_only);

// The fields between separators: leading and inner empty fields are kept, one
// trailing empty field is dropped; no trimming.
std::vector<std::string> wz_tokenise(const std::string& text, char separator);
void wz_tokenise(const std::string& text, char separator, std::vector<std::string>& fields);
