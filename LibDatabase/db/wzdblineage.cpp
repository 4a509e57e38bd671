#include "LibDatabase/db/wzdblineage.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbindex.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/db/wzdbtransaction.h"
#include "LibObject/object/wzlinereader.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

const std::string WZDBLineage::C_NoNamedStep = "no named step";

using namespace wzdb_impl;

WZDBLineage::Journal WZDBLineage::read_journal(const std::string& path, const WZReadGoOn& goOn)
{
    Journal journal;
    WZFileIn file(path, goOn);
    const auto failed = [&journal, &file] {
        journal = Journal();
        journal.failure = file.failure() == ENOENT ? 0 : file.failure();
        return journal;
    };
    if (!file.is_open() || !read_identifier(file) || file.failure() != 0)
        return failed();
    journal.readable = true;
    WZLineReader reader(file, WZLineReader::C_DefaultBlock);
    const char* data = nullptr;
    size_t size = 0;
    // A step counts once its chunk has ended; a journal of a build that
    // wrote no chunk ends counts every step it names.
    bool anyEnd = false;
    std::vector<std::pair<int, std::string>> named;
    size_t ended = 0;
    WZSerialisationEntry line;
    while (reader.next(data, size)) {
        if (size >= 2 && data[0] == WZSerialisationEntry::C_MarkIncludedClass) {
            if (!WZSerialisationEntry::read_block_lines(reader, [](const char*, size_t) {}))
                break;
            continue;
        }
        if (size < 2 || data[0] != WZSerialisationEntry::C_MarkTagValue)
            continue;
        line.set_defaults();
        line.set_from_line(data, size);
        const std::string& tag = line.get_tag();
        const std::string& value = line.get_value();
        if (tag == C_DlmtHistory && !value.empty()) {
            if (std::find(journal.histories.begin(), journal.histories.end(), value) == journal.histories.end())
                journal.histories.push_back(value);
        } else if (tag == C_StartsTag && !value.empty()) {
            if (std::find(journal.starts.begin(), journal.starts.end(), value) == journal.starts.end())
                journal.starts.push_back(value);
        } else if (tag == C_StartMarkTag && !value.empty()) {
            if (std::find(journal.startMarks.begin(), journal.startMarks.end(), value) == journal.startMarks.end())
                journal.startMarks.push_back(value);
        } else if (tag == C_StartHeadTag && !value.empty()) {
            if (std::find(journal.startHeads.begin(), journal.startHeads.end(), value) == journal.startHeads.end())
                journal.startHeads.push_back(value);
        } else if (tag == WZDatabase::C_DlmtTransaction) {
            const size_t colon = value.find(':');
            named.emplace_back(WZDBTransaction::read_transaction_tag(value),
                               colon == std::string::npos ? std::string() : value.substr(colon + 1));
        } else if (tag == C_DlmtChunkEnd) {
            anyEnd = true;
            ended = named.size();
        }
    }
    if (reader.read_failed() || file.failure() != 0)
        return failed();
    named.resize(anyEnd ? ended : named.size());
    journal.steps = std::move(named);
    return journal;
}

namespace {

// The last line of a file that is the document's mark, or empty.
std::string mark_in_tail(WZFileIn& file)
{
    if (!file.is_open())
        return std::string();
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    const std::streamoff tail = std::min<std::streamoff>(length, 4096);
    if (tail <= 0)
        return std::string();
    std::string text(static_cast<size_t>(tail), '\0');
    file.seekg(length - tail);
    if (!file.read(&text[0], tail))
        return std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t start = text.rfind('\n');
    if (start == std::string::npos && tail < length)
        return std::string();
    const std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
    if (line.size() < 2 || line[0] != WZSerialisationEntry::C_MarkTagValue)
        return std::string();
    WZSerialisationEntry entry;
    entry.set_from_line(line.data(), line.size());
    return entry.get_tag() == C_DlmtJournalMark ? entry.get_value() : std::string();
}

} // namespace

std::string WZDBLineage::document_mark(const std::string& doc, int* failure)
{
    // The mark is the document's last line: only the file's end is read. A
    // file that is there and cannot be read has no mark known.
    WZFileIn file(doc);
    const std::string mark = mark_in_tail(file);
    if (failure != nullptr)
        *failure = file.failure() == ENOENT ? 0 : file.failure();
    return file.failure() == 0 ? mark : std::string();
}

std::string WZDBLineage::mark_history(const std::string& mark)
{
    const size_t colon = mark.rfind(':');
    return colon == std::string::npos ? std::string() : mark.substr(0, colon);
}

std::string WZDBLineage::index_token(const std::string& index, int* failure)
{
    int failed = 0;
    const std::string token = index.empty() ? std::string() : WZDBIndex::token_of_file(index, failed);
    if (failure != nullptr)
        *failure = failed;
    return token;
}

WZDBLineage::Verdict WZDBLineage::judge(const std::string& docMark, const std::string& docIdentity,
                                        const Journal& journal, const std::string& indexToken, bool* asStart,
                                        const std::string& docEarlierIdentity)
{
    const auto names = [](const std::vector<std::string>& list, const std::string& value) {
        return !value.empty() && std::find(list.begin(), list.end(), value) != list.end();
    };
    const std::string history = mark_history(docMark);
    const bool saved = names(journal.histories, history)
                       || (journal.histories.empty() && !history.empty() && history == indexToken);
    if (asStart != nullptr)
        *asStart = false;
    if (saved)
        return Verdict::Continues;
    if (names(journal.starts, docIdentity) || names(journal.starts, docEarlierIdentity)) {
        if (asStart != nullptr)
            *asStart = true;
        return Verdict::Continues;
    }
    return journal.starts.empty() ? Verdict::Undecided : Verdict::DoesNot;
}

WZDBLineage::Verdict WZDBLineage::judge_files(const std::string& doc, const std::string& journal,
                                              const std::string& index, Unread* unread)
{
    const Journal read = read_journal(journal);
    int failures[4] = {read.failure, 0, 0, 0};
    const std::string docIdentity = WZDBFileSet::file_identity(doc, &failures[1]);
    const std::string indexToken = index_token(index, &failures[2]);
    const std::string earlier = earlier_identity(doc, read, &failures[3]);
    const std::string* files[4] = {&journal, &doc, &index, &doc};
    for (int k = 0; k < 4; ++k)
        if (failures[k] != 0) {
            if (unread != nullptr)
                *unread = Unread{*files[k], failures[k]};
            return Verdict::Unread;
        }
    int markFailure = 0;
    const std::string docMark = document_mark(doc, &markFailure);
    if (markFailure != 0) {
        if (unread != nullptr)
            *unread = Unread{doc, markFailure};
        return Verdict::Unread;
    }
    return judge(docMark, docIdentity, read, indexToken, nullptr, earlier);
}

namespace {

// A text's mark line, as a save writes it last: this start, the mark and a
// line feed.
std::string mark_line_start()
{
    return std::string(1, WZSerialisationEntry::C_MarkTagValue) + C_DlmtJournalMark
           + WZSerialisationEntry::C_MarkTagValue;
}

// The value of the last mark line of a text, wherever it lies; empty when
// it has none.
std::string last_mark_in(const std::string& text)
{
    const std::string line = "\n" + mark_line_start();
    const size_t at = text.rfind(line);
    if (at == std::string::npos)
        return std::string();
    const size_t value = at + line.size();
    const size_t end = text.find('\n', value);
    return end == std::string::npos ? std::string() : text.substr(value, end - value);
}

} // namespace

std::string WZDBLineage::mark_over_restored(const std::string& damaged, const Journal& journal,
                                            const std::string& indexToken)
{
    if (!journal.readable || journal.failure != 0)
        return std::string();
    const std::string mark = last_mark_in(damaged);
    bool asStart = false;
    if (judge(mark, WZDBFileSet::text_identity(damaged), journal, indexToken, &asStart) == Verdict::Continues
        && !asStart)
        return mark;
    const std::string history = !indexToken.empty()         ? indexToken
                                : journal.histories.empty() ? std::string()
                                                            : journal.histories.back();
    if (history.empty())
        return std::string();
    if (asStart)
        return history + ":0";
    // The text the journal started from, with lines appended after it; or
    // damaged in place (a block zeroed, a record written over: every byte
    // where it was), so that the mark it ended with still ends it there.
    // Another text with that mark (edited, so of another length) is not
    // taken for it.
    for (const std::string& start : journal.starts) {
        const size_t colon = start.find(':');
        const unsigned long long size = colon == std::string::npos ? 0 : std::strtoull(start.c_str(), nullptr, 10);
        if (size == 0 || size > damaged.size())
            continue;
        const size_t end = static_cast<size_t>(size);
        if (WZDBFileSet::text_identity(damaged.substr(0, end)) == start)
            return history + ":0";
        for (const std::string& startMark : journal.startMarks) {
            const std::string line = "\n" + mark_line_start() + startMark + "\n";
            if (line.size() <= end && damaged.compare(end - line.size(), line.size(), line) == 0)
                return history + ":0";
        }
    }
    // Damaged in place at its end (the mark gone with it): its head, which
    // holds the time of its write, is the start's, and its length too. A
    // later write of the document has another head; a text edited since,
    // another length.
    const std::string head = journal.startHeads.empty() ? std::string() : WZDBTextSum::head_of(damaged);
    if (head.empty()
        || std::find(journal.startHeads.begin(), journal.startHeads.end(), head) == journal.startHeads.end())
        return std::string();
    for (const std::string& start : journal.starts)
        if (std::strtoull(start.c_str(), nullptr, 10) == damaged.size())
            return history + ":0";
    return std::string();
}

std::string WZDBLineage::text_mark(const std::string& text)
{
    return last_mark_in(text);
}

std::string WZDBLineage::mark_before_steps(const std::string& mark)
{
    const std::string history = mark_history(mark);
    return history.empty() ? std::string() : history + ":0";
}

bool WZDBLineage::continues_text(const std::string& text, const Journal& journal, const std::string& indexToken)
{
    return journal.readable && journal.failure == 0
           && judge(last_mark_in(text), WZDBFileSet::text_identity(text), journal, indexToken) == Verdict::Continues;
}

std::string WZDBLineage::with_mark(const std::string& text, const std::string& mark)
{
    // A text that carries its sum is sealed again once marked: the sum
    // covers the mark.
    bool sealed = false;
    std::string marked = WZDBTextSum::unsealed(text, &sealed);
    const std::string line = mark_line_start();
    if (!marked.empty() && marked.back() == '\n') {
        const size_t feed = marked.rfind('\n', marked.size() - 2);
        const size_t last = feed == std::string::npos ? 0 : feed + 1;
        if (marked.compare(last, line.size(), line) == 0)
            marked.resize(last);
    }
    if (!marked.empty() && marked.back() != '\n')
        marked += '\n';
    marked += line + mark + "\n";
    if (sealed)
        WZDBTextSum::seal(marked);
    return marked;
}

std::string WZDBLineage::earlier_identity(const std::string& doc, const Journal& journal, int* failure)
{
    if (failure != nullptr)
        *failure = 0;
    for (const std::string& start : journal.starts)
        if (WZDBFileSet::is_earlier_identity(start))
            return WZDBFileSet::earlier_file_identity(doc, failure);
    return std::string();
}

namespace {

// The statuses of the undo index, when it is of the journal's history (or
// the journal names none); else none: every step counts as in force.
void load_statuses(const WZDBLineage::Journal& journal, const std::string& index, WZDBIndex& statuses)
{
    const std::string token = WZDBLineage::index_token(index);
    if (token.empty()
        || (!journal.histories.empty()
            && std::find(journal.histories.begin(), journal.histories.end(), token) == journal.histories.end()))
        return;
    (void)statuses.initialise(index); // naming the file cannot fail
    // A damaged index tells nothing: every step counts as in force.
    if (iswzwarn(WZ_CATCH_VALUE(statuses.load()))) {
        get_wzerror()->clear_last_error();
        (void)statuses.reset(); // always ok
    }
}

// A record of a text, from the line that opens it to its closing line,
// and the number of the object it holds.
struct RecordAt
{
    int id;
    std::string_view bytes;
};

// The number a record's own id line gives, -1 when it has none.
int record_id(std::string_view record)
{
    static const std::string line = "\n!WZDBObject+I!";
    const size_t at = record.find(line);
    if (at == std::string_view::npos)
        return -1;
    const size_t from = at + line.size();
    const size_t end = record.find('\n', from);
    return wz_string_to_int(std::string(record.substr(from, end == std::string_view::npos ? end : end - from)), -1);
}

// A record's bytes up to and with its closing line.
std::string_view record_closed(std::string_view record)
{
    const size_t close = record.rfind("\n}\n");
    return close == std::string_view::npos ? record : record.substr(0, close + 3);
}

// The records in [from, to) of a text.
void records_in(std::string_view text, const std::vector<size_t>& starts, size_t first, size_t to,
                std::vector<RecordAt>& into)
{
    for (size_t k = first; k < starts.size() && starts[k] < to; ++k) {
        const size_t end = k + 1 < starts.size() ? std::min(starts[k + 1], to) : to;
        const std::string_view record = record_closed(text.substr(starts[k], end - starts[k]));
        into.push_back({record_id(record), record});
    }
}

} // namespace

std::string WZDBLineage::steps_told(const Journal& journal, const std::string& index, int from)
{
    WZDBIndex statuses;
    load_statuses(journal, index, statuses);
    std::string told;
    int count = 0;
    std::set<int> seen;
    for (const auto& step : journal.steps) {
        if (step.second.empty() || step.first < from || statuses.get_status(step.first) != WZDBTransaction::E_Done
            || !seen.insert(step.first).second)
            continue;
        told += (count++ == 0 ? "\"" : ", \"") + step.second + "\"";
    }
    if (count == 0)
        return C_NoNamedStep;
    return (count == 1 ? "the step " : "the steps ") + told;
}

int WZDBLineage::saved_steps(const std::string& mark, const Journal& journal, const std::string& indexToken)
{
    const std::string history = mark_history(mark);
    const bool ours = !history.empty()
                      && (std::find(journal.histories.begin(), journal.histories.end(), history)
                              != journal.histories.end()
                          || (journal.histories.empty() && history == indexToken));
    return ours ? std::max(0, wz_string_to_int(mark.substr(mark.rfind(':') + 1), 0)) : 0;
}

std::string WZDBLineage::mark_at(const std::string& mark, int count)
{
    const std::string history = mark_history(mark);
    return history.empty() ? std::string() : history + ":" + std::to_string(count);
}

WZDBLineage::Held WZDBLineage::steps_held(const std::string& text, const Journal& journal,
                                          const std::string& journalText, const std::string& index, int savedAtMost)
{
    Held held;
    WZDBIndex statuses;
    load_statuses(journal, index, statuses);
    // The records each step in force wrote, by object: a chunk belongs to
    // the step its transaction line names, one journalled while steps stood
    // undone to the step then in force, one without either (a flush) to
    // the step before it. A chunk a kill cut short (after the last end
    // line) is no step's; the whole state a journal may start with is
    // none either.
    struct Version
    {
        int step;
        std::string_view bytes;
    };
    std::map<int, std::vector<Version>> written;
    const std::string_view journalView(journalText);
    const std::string endLine = "\n" + C_ChunkEndLine;
    const std::vector<size_t> journalStarts = WZDBTextSum::record_starts(journalView);
    const std::string transactionLine = "!" + WZDatabase::C_DlmtTransaction + "!";
    const std::string inForceLine = "!" + C_DlmtInForce + "!";
    int step = -1;
    size_t record = 0;
    for (size_t from = 0; from < journalView.size();) {
        const size_t stop = journalView.find(endLine, from);
        if (stop == std::string_view::npos)
            break;
        const size_t next = stop + endLine.size();
        int owner = step;
        if (journalView.compare(from, transactionLine.size(), transactionLine) == 0) {
            owner = step = WZDBTransaction::read_transaction_tag(journalView.substr(from + transactionLine.size()));
        } else if (journalView.compare(from, inForceLine.size(), inForceLine) == 0) {
            const size_t value = from + inForceLine.size();
            const size_t colon = journalView.find_first_of(":\n", value);
            owner = wz_string_to_int(std::string(journalView.substr(value, colon - value)), -1);
        }
        while (record < journalStarts.size() && journalStarts[record] < from)
            ++record;
        std::vector<RecordAt> records;
        records_in(journalView, journalStarts, record, stop + 1, records);
        if (owner >= 0 && statuses.get_status(owner) == WZDBTransaction::E_Done)
            for (const RecordAt& at : records)
                if (at.id >= 0)
                    written[at.id].push_back({owner, at.bytes});
        from = next;
    }
    // The version of each object the text holds: the last step whose
    // record it is byte for byte, -1 for none.
    const std::string_view textView(text);
    const std::vector<size_t> textStarts = WZDBTextSum::record_starts(textView);
    std::vector<RecordAt> records;
    records_in(textView, textStarts, 0, textView.size(), records);
    // The first record is the database's own.
    const int database = records.empty() ? -1 : records.front().id;
    std::map<int, std::string_view> holds;
    for (const RecordAt& at : records)
        if (at.id >= 0)
            holds[at.id] = at.bytes;
    written.erase(database);
    held.from = INT_MAX;
    int last = -1;
    for (const auto& object : written) {
        const auto it = holds.find(object.first);
        int version = -1;
        int lastBelow = -1;
        for (const Version& v : object.second) {
            last = std::max(last, v.step);
            if (v.step < savedAtMost)
                lastBelow = std::max(lastBelow, v.step);
            if (it != holds.end() && v.bytes == it->second)
                version = std::max(version, v.step);
        }
        // The first step that wrote the object after the version held.
        for (const Version& v : object.second)
            if (v.step > version) {
                held.from = std::min(held.from, v.step);
                break;
            }
        if (it != holds.end())
            held.floor = std::max(held.floor, (version >= 0 ? version : lastBelow) + 1);
    }
    // A text that holds every step's records replays none of them.
    if (held.from == INT_MAX)
        held.from = last + 1;
    held.floor = std::max(held.floor, held.from);
    return held;
}
