/*
 * Keeps the status of a document's transactions (done, undone, discarded) in a list where position
 * equals transaction id, and mirrors it in a text file that only grows by appended entries. A
 * change sets the status in memory first, then goes through append_entry; load_text plays the
 * entries back in order, so the last entry of an id wins. Entries of the index itself mark a save
 * and hold how many transactions it covered. A token heads the file and names the history, and the
 * undo floor counts only for the history it was recorded with. New entries and discards are
 * queued, so finish_transaction must follow add_transaction to write the discards and flush.
 */
#include "LibDatabase/db/wzdbindex.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"
#include "LibObject/object/wzsrl.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sstream>

#include <sys/stat.h>

#include <unistd.h>

// Both prefixes are part of the file format: append_entry writes them and load_text sorts the
// entries by them, so a changed prefix would make existing entries be skipped.
const std::string WZDBIndex::C_TransactionStart = "T:";
const std::string WZDBIndex::C_IndexStart = "I:";
// Missing ids are filled with placeholder objects, so an id must be bounded before the list grows
// to it: add_from_journal ignores a larger one, load_text refuses the file.
const int WZDBIndex::C_MaxTransactionId = 1 << 24;

namespace {
const std::string C_DBIndexClassName = "WZDBIndex";
// The first line of an index file: the token of its history.
const std::string C_HistoryTag = "History";
// Registers the class during static initialisation. It has to stay below C_DBIndexClassName, since
// objects of one source file are initialised in the order they are written.
WZObjectPreReg s_dbIndexRegister(C_DBIndexClassName, &WZDBIndex::create_wzobject);

// The token of a new history: random, with the time, so that two histories
// of one document never share one.
std::string new_history_token()
{
    std::random_device device;
    // Two numbers of 8 hex digits and a time of 8 to 16 digits (a 64-bit long) make at most 32
    // characters and the closing null, which fits in 40.
    char token[40];
    std::snprintf(token, sizeof token, "%08x%08x%08lx", device(), device(),
                  static_cast<unsigned long>(std::time(nullptr)));
    return token;
}

// Reads the object an entry holds. The reader hands the object out as soon
// as it is made and then fills it, so a failure part-way leaves a made
// object behind: `object` owns it from that moment, on every way out.
int read_entry_object(const std::string& text, std::unique_ptr<WZObject>& object, int flags)
{
    WZObject* created = nullptr;
    struct Adopt
    {
        WZObject*& created;
        std::unique_ptr<WZObject>& object;
        ~Adopt() { object.reset(created); }
    } adopt{created, object};
    // The call finishes before adopt is destroyed, so the destructor sees the final value of
    // `created`, also when an exception leaves the function. If nothing was made, `object` becomes
    // null.
    return WZObject::object_from_string(text, created, flags);
}
} // namespace

WZDBIndex::WZDBIndex()
    : m_transaction(true)
{
    set_defaults(false);
}

// The defaults come first because the assignment does not cover every member: the application file
// version, for one, starts at 0 in the copy.
WZDBIndex::WZDBIndex(const WZDBIndex& other)
    : WZObject(other)
    , m_transaction(true)
{
    set_defaults(false);
    *this = other;
}

WZDBIndex::~WZDBIndex() = default;

WZDBIndex& WZDBIndex::operator=(const WZDBIndex& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_fileName = other.m_fileName;
    m_transaction = other.m_transaction;
    m_lastSave = other.m_lastSave;
    m_undoFloor = other.m_undoFloor;
    m_floorHistory = other.m_floorHistory;
    m_continued = other.m_continued;
    return *this;
}

// The undo floor and the history tokens take no part: two indexes that differ only in these are
// equal.
bool WZDBIndex::operator==(const WZDBIndex& other) const
{
    if (!WZObject::operator==(other) || m_fileName != other.m_fileName || size() != other.size()
        || m_lastSave != other.m_lastSave)
        return false;
    for (int i = 0; i < size(); ++i) {
        const WZDBTransaction* a = m_transaction[i];
        const WZDBTransaction* b = other.m_transaction[i];
        // The first test catches a slot that is empty on one side only, so the contents are
        // compared only when both pointers are set.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !(*a == *b)))
            return false;
    }
    return true;
}

void WZDBIndex::set_defaults(bool all)
{
    if (all)
        WZObject::set_defaults(true);
    m_fileName.clear();
    m_transaction.clear();
    // -1 means that no save is recorded; 0 would be a save that holds no transaction.
    m_lastSave = -1;
    m_appFileVersion = 0;
    m_undoFloor = 0;
    m_floorHistory.clear();
    m_continued.clear();
    register_wzobject();
}

int WZDBIndex::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBIndex>(out, source, "WZDBIndex");
}

void WZDBIndex::register_wzobject()
{
    register_objectname(C_DBIndexClassName, &WZDBIndex::create_wzobject);
}

// Only the save mark and the base class go into an index entry. The transactions are left out
// because each has entries of its own in the same file.
int WZDBIndex::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "lastSave", WZSrlValue<int>(m_lastSave)));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

// Only stores the name; reading is left to load. With an empty name the index lives in memory
// alone, as append_entry then writes nothing and reports success.
int WZDBIndex::initialise(const std::string& fileName)
{
    m_fileName = fileName;
    return WZErrC_ok;
}

// Forgets the history in memory but keeps the file name and leaves the file alone. As both tokens
// are emptied, the next get_token reads the token from that file again, if it is still there.
int WZDBIndex::reset()
{
    m_token.clear();
    m_changedAfterSave.clear();
    m_transaction.clear();
    m_unwrittenDiscards.clear();
    m_unwrittenEntries.clear();
    m_lastSave = -1;
    m_undoFloor = 0;
    m_floorHistory.clear();
    m_continued.clear();
    return WZErrC_ok;
}

// An id the index does not know counts as done: with 3 transactions, get_status(5) is E_Done. A
// caller who must tell unknown from done asks get_transaction, which gives null.
int WZDBIndex::get_status(int id) const
{
    if (id < 0 || id >= size() || m_transaction[id] == nullptr)
        return WZDBTransaction::E_Done;
    return m_transaction[id]->get_status();
}

const WZDBTransaction* WZDBIndex::get_transaction(int id) const
{
    return id < 0 || id >= size() ? nullptr : m_transaction[id];
}

// Walks from the newest transaction down to the undo floor and passes over undone and discarded
// ones. With done, done, undone and a floor of 0 the answer is 1.
int WZDBIndex::undo_position() const
{
    // A done step without an operation name holds changes that no named
    // operation recorded; it is never undone, and undo does not reach past it.
    for (int i = size() - 1; i >= get_undo_floor(); --i)
        if (m_transaction[i] != nullptr && m_transaction[i]->get_status() == WZDBTransaction::E_Done)
            return m_transaction[i]->get_operation().empty() ? -1 : i;
    return -1;
}

// A floor recorded for another history says nothing about this one and is taken as 0. A floor of
// 40 recorded for history A thus has no effect once the index file is headed by the token of B. A
// floor with no history named is taken as it is.
int WZDBIndex::get_undo_floor() const
{
    return m_floorHistory.empty() || m_floorHistory == get_token() ? m_undoFloor : 0;
}

// The newest done transaction, whether or not it can be undone: unlike undo_position, this ignores
// the floor and accepts a step without an operation name.
int WZDBIndex::in_force_position() const
{
    for (int i = size() - 1; i >= 0; --i)
        if (m_transaction[i] != nullptr && m_transaction[i]->get_status() == WZDBTransaction::E_Done)
            return i;
    return -1;
}

// Undo works downwards, so the lowest undone id is the one undone last and must be redone first.
// After ids 3 and 2 were undone, redo takes 2, then 3.
int WZDBIndex::redo_position() const
{
    for (int i = 0; i < size(); ++i)
        if (m_transaction[i] != nullptr && m_transaction[i]->get_status() == WZDBTransaction::E_Undone)
            return i;
    return -1;
}

bool WZDBIndex::can_undo() const
{
    return undo_position() >= 0;
}

bool WZDBIndex::can_redo() const
{
    return redo_position() >= 0;
}

std::string WZDBIndex::get_undo_operation() const
{
    const int i = undo_position();
    return i < 0 ? std::string() : m_transaction[i]->get_operation();
}

std::string WZDBIndex::get_redo_operation() const
{
    const int i = redo_position();
    return i < 0 ? std::string() : m_transaction[i]->get_operation();
}

// The new id is the current size, which keeps ids equal to positions. A new step ends the chance
// to redo: with 0 done and 1 and 2 undone, adding makes id 3 and discards 1 and 2. Those discards
// are only queued here and written by finish_transaction; if they never reach the file,
// discard_missing works them out again.
int WZDBIndex::add_transaction(const std::string& operation, std::string& tag, int appFileVersion)
{
    m_appFileVersion = appFileVersion;
    WZDBTransaction* transaction = new WZDBTransaction(size(), operation);
    m_transaction.push_back(transaction);
    tag = transaction->write_tag();
    for (int i = 0; i < size(); ++i) {
        WZDBTransaction* undone = m_transaction[i];
        if (undone == nullptr || undone->get_status() != WZDBTransaction::E_Undone)
            continue;
        undone->set_status(WZDBTransaction::E_Discarded);
        m_unwrittenDiscards.push_back(i);
    }
    // Queued before it is written, so that an entry whose write fails stays in the queue and is
    // tried again with the next transaction.
    m_unwrittenEntries.push_back(transaction->get_id());
    return WZ_PASS_ON(write_unwritten_entries());
}

// Writes the queue oldest first and takes an id off only after its entry was appended; a failure
// returns with that id still at the front. Nothing is flushed here, which finish_transaction does
// once for all of them.
int WZDBIndex::write_unwritten_entries()
{
    try {
        while (!m_unwrittenEntries.empty()) {
            const int id = m_unwrittenEntries.front();
            if (id < size() && m_transaction[id] != nullptr)
                WZ_RETURN_ON_WARN(append_entry(C_TransactionStart, *m_transaction[id], true, false));
            m_unwrittenEntries.erase(m_unwrittenEntries.begin());
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// Brings the statuses in line with the journal: inJournal[i] tells whether transaction i is there,
// and an id past the end of the vector counts as missing. With `record` false the changes stay in
// memory and the file is not written.
int WZDBIndex::discard_missing(const std::vector<bool>& inJournal, bool record)
{
    for (int i = 0; i < size(); ++i) {
        WZDBTransaction* transaction = m_transaction[i];
        if (transaction == nullptr || transaction->get_status() == WZDBTransaction::E_Discarded
            || (static_cast<size_t>(i) < inJournal.size() && inJournal[static_cast<size_t>(i)]))
            continue;
        transaction->set_status(WZDBTransaction::E_Discarded);
        if (record)
            WZ_RETURN_ON_WARN(write_transaction(*transaction));
    }
    // An undone transaction before a done one was discarded when the later
    // one was added, also where that entry did not reach the file.
    bool doneAfter = false;
    // Going backwards, one flag tells whether a later done transaction exists. Done, undone, done,
    // undone becomes done, discarded, done, undone: the last one can still be redone.
    for (int i = size() - 1; i >= 0; --i) {
        WZDBTransaction* transaction = m_transaction[i];
        if (transaction == nullptr)
            continue;
        if (transaction->get_status() == WZDBTransaction::E_Done) {
            doneAfter = true;
        } else if (transaction->get_status() == WZDBTransaction::E_Undone && doneAfter) {
            transaction->set_status(WZDBTransaction::E_Discarded);
            if (record)
                WZ_RETURN_ON_WARN(write_transaction(*transaction));
        }
    }
    return WZErrC_ok;
}

// Takes in a transaction the journal holds and the index lacks; an id already known is left as it
// is.
int WZDBIndex::add_from_journal(int id, const std::string& operation, bool record)
{
    if (id < size() || id > C_MaxTransactionId)
        return WZErrC_ok;
    // Unnamed placeholders keep position equal to id: with 2 transactions, id 4 first adds 2 and
    // 3. They are not written, since load_text fills the same gap again when it meets entry 4.
    while (id > size())
        m_transaction.push_back(new WZDBTransaction(size(), ""));
    m_transaction.push_back(new WZDBTransaction(id, operation));
    if (record)
        WZ_RETURN_ON_WARN(write_transaction(*m_transaction[id]));
    return WZErrC_ok;
}

// Changes and records the status only; the document's content is not touched here. With nothing to
// undo it succeeds without writing.
int WZDBIndex::undo()
{
    const int i = undo_position();
    if (i < 0)
        return WZErrC_ok;
    m_transaction[i]->set_status(WZDBTransaction::E_Undone);
    WZ_RETURN_ON_WARN(write_transaction(*m_transaction[i]));
    return WZErrC_ok;
}

int WZDBIndex::redo()
{
    const int i = redo_position();
    if (i < 0)
        return WZErrC_ok;
    m_transaction[i]->set_status(WZDBTransaction::E_Done);
    WZ_RETURN_ON_WARN(write_transaction(*m_transaction[i]));
    return WZErrC_ok;
}

int WZDBIndex::mark_save()
{
    return WZ_PASS_ON(mark_save(size()));
}

// `transactions` is how many transactions the saved document holds, limited to those known here.
// The appended index entry also marks the place in the file after which load_text collects changed
// ids.
int WZDBIndex::mark_save(int transactions)
{
    m_lastSave = std::min(transactions, size());
    WZ_RETURN_ON_WARN(write_index());
    return WZErrC_ok;
}

// m_lastSave is a count, so the ids below it are in the saved document. With 5 saved, a later
// entry for id 3 (an undo, say) gives true, while one for the new id 5 does not. The ids come from
// load_text, so this speaks of the file as it was loaded.
bool WZDBIndex::saved_ones_changed() const
{
    for (int id : m_changedAfterSave)
        if (id < m_lastSave)
            return true;
    return false;
}

// Reads just the first line, without parsing the index. An empty result with `failure` 0 means
// that there is no file or no token line; with `failure` set, the token is unknown and must not be
// taken for absent.
std::string WZDBIndex::token_of_file(const std::string& fileName, int& failure)
{
    failure = 0;
    WZFileIn in(fileName);
    std::string line;
    const std::string start = "!" + C_HistoryTag + "!";
    const bool got = static_cast<bool>(std::getline(in, line));
    if (in.failure() != 0) {
        failure = in.failure() == ENOENT ? 0 : in.failure();
        return std::string();
    }
    return got && line.compare(0, start.size(), start) == 0 ? line.substr(start.size()) : std::string();
}

// The token is read from the file once and then kept. As long as the file gives none, the token
// meant for a file still to be made stands in, and the file is asked again at the next call.
std::string WZDBIndex::get_token() const
{
    if (m_token.empty() && !m_fileName.empty()) {
        int failure = 0;
        m_token = token_of_file(m_fileName, failure);
    }
    return m_token.empty() ? m_continued : m_token;
}

// Gives the history a token even before the index file exists. It is kept in m_continued because
// append_entry heads a new file with that, so a token handed out here stays the right one.
std::string WZDBIndex::own_token()
{
    const std::string token = get_token();
    if (!token.empty())
        return token;
    m_continued = new_history_token();
    return m_continued;
}

int WZDBIndex::finish_transaction(bool sync)
{
    std::vector<int> discarded;
    discarded.swap(m_unwrittenDiscards);
    for (int id : discarded)
        if (id < size() && m_transaction[id] != nullptr)
            WZ_RETURN_ON_WARN(append_entry(C_TransactionStart, *m_transaction[id], true, false));
    // With no file there is nothing to flush, which is no failure.
    if (m_fileName.empty() || !wz_file_exists(m_fileName))
        return WZErrC_ok;
    // The flush is put off: the entries are appended but may not be on the disk until flush_due or
    // a later synced entry.
    if (!sync) {
        m_flushDue = true;
        return WZErrC_ok;
    }
    WZ_RETURN_ON_WARN(wz_sync_file(m_fileName));
    m_flushDue = false;
    return WZErrC_ok;
}

// Does the flush that finish_transaction put off. It reports no failure, and the flag is cleared
// beforehand, so it is tried once. The flush concerns the file, not the descriptor, so one opened
// for reading serves for entries written through another.
void WZDBIndex::flush_due()
{
    if (!m_flushDue || m_fileName.empty())
        return;
    m_flushDue = false;
    const int fd = ::open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fdatasync(fd);
        ::close(fd);
    }
}

// All writing to the index file goes through here. With `sync` false the entry is only appended,
// and the caller has to see to the flush.
int WZDBIndex::append_entry(const std::string& tag, const WZObject& object, bool createFolder, bool sync)
{
    if (m_fileName.empty())
        return WZErrC_ok;
    try {
        if (createFolder)
            WZ_RETURN_ON_WARN(wz_create_dir(wz_dirname(m_fileName), true));
        // The entry is made whole in memory and appended in one write that
        // is on the disk before the change counts as made; a kill part-way
        // leaves at most one incomplete entry at the end, which load skips.
        std::ostringstream entry;
        struct stat info;
        // An empty file is headed like a missing one. The token goes into the same string as the
        // first entry, so both are added by one append.
        if (::stat(m_fileName.c_str(), &info) != 0 || info.st_size == 0) {
            // A new history: its token heads the file, and a saved document
            // that names it tells how many of its transactions it holds.
            // An index made again from the journal goes on with its own.
            m_token = m_continued.empty() ? new_history_token() : m_continued;
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(C_HistoryTag, m_token, entry));
        }
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_class(tag, object, entry, m_appFileVersion));
        WZ_RETURN_ON_WARN(wz_append_file(m_fileName, entry.str(), sync));
        // A flushed entry flushes every entry before it.
        if (sync)
            m_flushDue = false;
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

// Appends the whole transaction again instead of changing its earlier entry; on loading, the later
// one replaces it.
int WZDBIndex::write_transaction(const WZDBTransaction& transaction)
{
    return append_entry(C_TransactionStart, transaction, true);
}

int WZDBIndex::write_index()
{
    return append_entry(C_IndexStart, *this, false);
}

// `there` tells a missing index (success, empty text) from one that exists but cannot be read,
// which is the warning returned. A link that leads nowhere counts as there.
int WZDBIndex::read_file(std::string& text, bool& there) const
{
    text.clear();
    // Whether it is there is asked of the name itself: a file that cannot
    // be opened (too many open files, a device gone) is not missing.
    struct stat info
    {};
    there = !m_fileName.empty() && ::lstat(m_fileName.c_str(), &info) == 0;
    if (!there)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(wz_read_file(m_fileName, text));
    return WZErrC_ok;
}

// A missing file is a success and leaves the state in memory as it was, since the lists are
// cleared only in load_text.
int WZDBIndex::load(bool mend)
{
    std::string text;
    bool there = false;
    WZ_RETURN_ON_WARN(read_file(text, there));
    if (!there)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(load_text(std::move(text), mend));
    return WZErrC_ok;
}

int WZDBIndex::load_text(std::string text, bool mend)
{
    m_transaction.clear();
    m_unwrittenDiscards.clear();
    m_unwrittenEntries.clear();
    m_lastSave = -1;
    m_changedAfterSave.clear();
    m_token.clear();
    // A process killed while it appended an entry leaves the start of that
    // entry at the end: the change it recorded never completed, so the
    // entry is left out instead of refusing the whole index.
    const size_t lastClose = text.rfind("\n}\n");
    // An entry ends with a closing brace on its own line, 3 characters with its line breaks: found
    // at 120, the complete part is the first 123 bytes. Without any such end nothing is complete,
    // and the whole text is dropped.
    const size_t complete = lastClose == std::string::npos ? 0 : lastClose + 3;
    if (text.find_first_not_of(" \t\r\n", complete) != std::string::npos) {
        text.resize(complete);
        // With `mend` the file is cut as well, so that the next entry does not get appended to the
        // fragment. A failed cut is only warned of, and loading goes on with the shortened text.
        if (mend && ::truncate(m_fileName.c_str(), static_cast<off_t>(complete)) != 0)
            wzwarning(WZErrC_FileWrite, WZ_HERE, "Could not cut the unfinished end off %s", m_fileName.c_str());
    }
    std::istringstream in(text);
    // Every transaction takes an entry of many bytes, so a file cannot hold
    // more transactions than it has bytes: a larger id (which would be
    // filled with placeholders up to it) comes from a damaged file.
    const long long idLimit = std::min<long long>(C_MaxTransactionId, static_cast<long long>(text.size()));
    try {
        WZ_RETURN_ON_WARN(read_class_entries(in));
        // The entries are handled in order and dropped together at the end.
        struct Dropper
        {
            WZDBIndex& index;
            ~Dropper() { index.clear_unhandled_data(); }
        } dropper{*this};
        for (int e = 0; e < get_nserentries(); ++e) {
            const WZSerialisationEntry* entry = get_serentry(e);
            const std::string& tag = entry->get_tag();
            const bool isTransaction = tag.compare(0, C_TransactionStart.size(), C_TransactionStart) == 0;
            const bool isIndex = tag.compare(0, C_IndexStart.size(), C_IndexStart) == 0;
            if (entry->get_entrytype() == WZSerialisationEntry::E_TaggedField && tag == C_HistoryTag)
                m_token = entry->get_value();
            // Entries of other kinds or with other tags are passed over, not refused.
            if (entry->get_entrytype() != WZSerialisationEntry::E_TaggedClass || (!isTransaction && !isIndex))
                continue;
            std::unique_ptr<WZObject> object;
            WZ_RETURN_ON_WARN(read_entry_object(entry->get_value(), object, m_appFileVersion));
            if (isTransaction) {
                WZDBTransaction* transaction = dynamic_cast<WZDBTransaction*>(object.get());
                if (transaction == nullptr)
                    return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not cast to a WZDBTransaction.");
                const int id = transaction->get_id();
                if (id < 0 || id > idLimit)
                    return wzwarning(WZErrC_FileLineInvalid, WZ_HERE,
                                     "Corrupt undo index %s: transaction id %d is out of range.", m_fileName.c_str(),
                                     id);
                while (id > size())
                    m_transaction.push_back(new WZDBTransaction(size(), ""));
                // Each id is noted and the list emptied at every index entry, so what remains are
                // the ids written after the last save. Transactions 0 and 1, a save, then 1 again
                // leave only 1.
                m_changedAfterSave.push_back(id);
                if (id == size()) {
                    m_transaction.push_back(transaction);
                    // The list owns the object from here on, so the unique_ptr must let go of it
                    // or it would be deleted twice. For a known id the content is copied instead,
                    // and the object read is freed at the end of the round.
                    object.release();
                } else {
                    *m_transaction[id] = *transaction;
                }
            } else {
                const WZDBIndex* index = dynamic_cast<const WZDBIndex*>(object.get());
                if (index == nullptr)
                    return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not cast to a WZDBIndex.");
                // The object read from an index entry carries no transactions, so just its save
                // mark is taken over.
                m_lastSave = index->m_lastSave;
                m_changedAfterSave.clear();
            }
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

void WZDBIndex::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBIndex", os, indent);
    d.add_entry("m_fileName", m_fileName);
    // Here only the number of transactions is shown; each one follows under its own heading, one
    // level deeper.
    d.add_entry("m_transaction", std::to_string(size()));
    d.add_entry("m_lastSave", std::to_string(m_lastSave));
    for (int i = 0; i < size(); ++i)
        if (m_transaction[i] != nullptr) {
            d.write_heading("m_transaction", i);
            m_transaction[i]->dump(d.get_stream(), d.get_indent() + 1);
        }
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBIndex& index)
{
    index.dump(os, 0);
    return os;
}
