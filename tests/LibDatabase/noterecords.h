// The records of a saved text of notes, as a test reads them from the text
// itself, and what a damage that keeps every byte where it was left of
// them: the expectation a test of a damaged text works out on its own.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dbtest {

struct NoteRecords
{
    // [begin, end) of each record, the database record first; the last
    // ends where the sum line begins.
    std::vector<std::pair<size_t, size_t>> records;
    // The text and the object number of the note each later record holds
    // (records[k + 1]).
    std::vector<std::string> notes;
    std::vector<int> ids;
};

NoteRecords note_records(const std::string& text);

// What a damage left of a saved text whose bytes it kept where they were
// (written over, cut, or added to at its end).
struct LeftWhole
{
    // The start of the text and the database record are whole.
    bool reads = false;
    // The notes whose records are whole, in order; the others named as the
    // user is told a note: `note "n3" (number 4)`.
    std::vector<std::string> notes;
    std::vector<std::string> lost;
};

LeftWhole left_whole(const std::string& saved, const NoteRecords& records, const std::string& damaged);

// Names as a list is told: the first ten, then ", and k more".
std::string first_ten(const std::vector<std::string>& names);

} // namespace dbtest
