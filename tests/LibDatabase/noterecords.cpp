/*
 * Finds the records of a saved text by plain searches for their markers, then compares the same
 * byte ranges in a damaged copy. The ranges from note_records() are offsets into the saved text,
 * so left_whole() has to be given that same text.
 */
#include "tests/LibDatabase/noterecords.h"

namespace dbtest {

NoteRecords note_records(const std::string& text)
{
    NoteRecords found;
    std::vector<size_t> starts;
    // The match begins at the newline before the marker, so one is added to start the record at
    // its '@'.
    for (size_t at = text.find("\n@O:\n{"); at != std::string::npos; at = text.find("\n@O:\n{", at + 1))
        starts.push_back(at + 1);
    // The sum line is only an end mark: three starts give two records. The text must hold such a
    // line.
    starts.push_back(text.rfind("\n!TextSum!") + 1);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        found.records.emplace_back(starts[k], starts[k + 1]);
    for (size_t k = 1; k < found.records.size(); ++k) {
        const std::string record = text.substr(found.records[k].first,
                                               found.records[k].second - found.records[k].first);
        // The offsets 4 and 15 are the lengths of the two markers, newline included, and lead to
        // the first character of each value.
        const size_t note = record.find("\n!t!") + 4;
        const size_t id = record.find("\n!WZDBObject+I!") + 15;
        found.notes.push_back(record.substr(note, record.find('\n', note) - note));
        // The number may be followed by the rest of the record, as stoi stops at the first
        // character that is not a digit.
        found.ids.push_back(std::stoi(record.substr(id)));
    }
    return found;
}

LeftWhole left_whole(const std::string& saved, const NoteRecords& records, const std::string& damaged)
{
    const auto whole = [&](size_t begin, size_t end) {
        // The size is checked first: a record cut short counts as lost, and compare is never given
        // a start beyond the end, for which it would throw.
        return end <= damaged.size() && damaged.compare(begin, end - begin, saved, begin, end - begin) == 0;
    };
    LeftWhole left;
    // Compared from 0 and not from the record's own start, so that damage to the lines before it
    // counts too.
    left.reads = !records.records.empty() && whole(0, records.records[0].second);
    for (size_t k = 0; k < records.notes.size(); ++k) {
        if (whole(records.records[k + 1].first, records.records[k + 1].second))
            left.notes.push_back(records.notes[k]);
        else
            left.lost.push_back("note \"" + records.notes[k] + "\" (number " + std::to_string(records.ids[k]) + ")");
    }
    return left;
}

std::string first_ten(const std::vector<std::string>& names)
{
    std::string told;
    for (size_t k = 0; k < names.size() && k < 10; ++k)
        told += (k == 0 ? "" : ", ") + names[k];
    // Twelve names end in ", and 2 more"; exactly ten get no such ending.
    if (names.size() > 10)
        told += ", and " + std::to_string(names.size() - 10) + " more";
    return told;
}

} // namespace dbtest
