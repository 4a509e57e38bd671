// Shared set-up of the fuzz entry points, for libFuzzer and for the replay
// test alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WZDate;
class WZObject;

namespace wzfuzz {

// Once per process: the test processes' surroundings (a private temp folder
// for HOME and the XDG folders, removed at exit, UTC and the C locale), the locale settings and the
// clock pinned (day-first dates, 24-hour clock, Friday 15 March 2024 10:30
// UTC), and error records no longer printed (thousands are raised).
// Every entry point calls it first.
void setup();

// Lowers the script time limits (WZScriptWatch::set_limits), having started
// the script worker once (a target whose worker cannot start fails at once).
void short_script_limits(int runMs, int expressionMs);

// The private folder of this process (the test root).
const std::string& root_dir();

// The input as text.
std::string text_of(const uint8_t* data, size_t size);

// The parts of text between the lines that are exactly the separator.
std::vector<std::string> split_at_lines(const std::string& text, const std::string& separator);

// Prints a line about what an input did when WZFUZZ_VERBOSE is set, for
// looking into one input by hand.
void note(const std::string& text);

// Drops every pending error record, as after an input the program survived.
void clear_errors();

// Rule of every date read: its stored form reads back to the same date.
// input names what was read, for the report.
void check_stored_form(const WZDate& date, const std::string& input);

// Rule of every stored object: its record (record gets it) reads back to an
// object, owned by the caller; what names the object in the report.
std::unique_ptr<WZObject> read_back(const WZObject& object, const std::string& what, const std::string& input,
                                    std::string& record);

// A broken rule: prints what and the detail to standard error and aborts,
// so libFuzzer keeps the input and the replay test fails.
[[noreturn]] void fail(const std::string& what, const std::string& detail);

} // namespace wzfuzz
