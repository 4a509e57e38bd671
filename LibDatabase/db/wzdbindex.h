#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbtransaction.h"
#include "LibObject/object/wzobject.h"

#include <ostream>
#include <string>
#include <vector>

// The undo index: the transactions of one database since its intermediate
// files were last cleaned, each done, undone or discarded, and the number of
// transactions the complete file held at the last full save. Every change is
// appended at once to the index file, which is never rewritten; load()
// rebuilds the index from it before every journal replay.
class WZDBIndex : public WZObject
{
public:
    static const std::string C_TransactionStart;
    static const std::string C_IndexStart;
    // Ids beyond this come only from a damaged file: such an index is
    // refused rather than filled with placeholders without limit.
    static const int C_MaxTransactionId;

    WZDBIndex();
    WZDBIndex(const WZDBIndex& other);
    ~WZDBIndex() override;

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    // Copies the file name, the transactions and the last save; the app
    // file version stays this index's own.
    WZDBIndex& operator=(const WZDBIndex& other);
    bool operator==(const WZDBIndex& other) const;
    bool operator!=(const WZDBIndex& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    int initialise(const std::string& fileName);
    const std::string& get_filename() const { return m_fileName; }
    int reset();
    int size() const { return m_transaction.size(); }
    // 0 done, 1 undone, 2 discarded; 0 for a position outside the list.
    int get_status(int id) const;
    int get_last_save() const { return m_lastSave; }
    // After load(): an undo or redo after the last save changed a
    // transaction that the saved document already holds (or lacks), so the
    // document alone plus the later transactions is not the current state.
    bool saved_ones_changed() const;
    // The token of this index's history, written at the start of its file
    // when the file is made; empty while there is no file (and it continues
    // no history).
    std::string get_token() const;
    // The token the index file at fileName starts with, empty when it has
    // none or is not there; failure gets the cause (an errno) of an open or
    // read of a file that is there and failed (what it says is then not
    // known), else 0. Raises nothing.
    static std::string token_of_file(const std::string& fileName, int& failure);
    // An index that lost its file and is made again from the journal goes
    // on with the history the token names: the file it makes next starts
    // with that token instead of a new one. reset() ends it.
    void continue_history(const std::string& token) { m_continued = token; }
    // The token of this index's history, named now when it has none yet
    // (the file it makes next starts with it): a journal records the history
    // its transactions belong to before the index has a file.
    std::string own_token();
    // The saved document says how many transactions it holds: that count
    // replaces the index's last save (whose entry a kill right after the
    // document's rename can leave unwritten).
    void set_saved_count(int count) { m_lastSave = count; }
    const WZDBTransaction* get_transaction(int id) const;

    bool can_undo() const;
    bool can_redo() const;
    std::string get_undo_operation() const;
    std::string get_redo_operation() const;

    // Transactions below the floor are held by the undo base itself and
    // cannot be undone by rebuilding from it; kept across load(). A floor
    // counts the transactions of one history: taken from another history
    // (named by its token), it holds only while this index goes on with
    // that one, never over a new history numbered from 0 again.
    void set_undo_floor(int floor, const std::string& history = std::string())
    {
        m_undoFloor = floor;
        m_floorHistory = history;
    }
    // The floor in force: 0 when it belongs to another history.
    int get_undo_floor() const;
    // Transactions done or undone whose id the journal does not hold never
    // completed (or their records are gone): they become discarded, and with
    // record set the change is appended to the index file.
    [[nodiscard]] int discard_missing(const std::vector<bool>& inJournal, bool record);
    // A transaction the journal holds beyond the index's end (a system crash
    // can lose the index entries the journal append was to flush): added as
    // done under the journal's name, so the next transaction takes a number
    // of its own.
    [[nodiscard]] int add_from_journal(int id, const std::string& operation, bool record);

    // The new transaction is done in memory whatever happens to its entry:
    // an entry that cannot be written (a full disk) stays due, and goes
    // first into the next transaction's write; the failure is returned.
    [[nodiscard]] int add_transaction(const std::string& operation, std::string& tag, int appFileVersion);
    // Whether a transaction's entry is still to be written.
    bool entries_unwritten() const { return !m_unwrittenEntries.empty(); }
    [[nodiscard]] int undo();
    [[nodiscard]] int redo();
    [[nodiscard]] int mark_save();
    // The save of a text made when the index held `transactions` of them
    // (fewer when any came since, from changes the text does not hold).
    [[nodiscard]] int mark_save(int transactions);
    // With mend set, an entry that a kill cut short at the end is also cut
    // off the file (a viewer leaves the writer's file alone). A file that
    // is there and cannot be read (its open or a read fails) is
    // wz_read_failure, and the index is left as it was: a read that fails
    // is never a shorter index.
    [[nodiscard]] int load(bool mend = false);
    // The file read whole, for load_text: there set false when it is not
    // there (nothing to load); a failed read as load tells it.
    [[nodiscard]] int read_file(std::string& text, bool& there) const;
    // load() of a text read whole from the file by read_file.
    [[nodiscard]] int load_text(std::string text, bool mend = false);
    [[nodiscard]] int write_transaction(const WZDBTransaction& transaction);
    [[nodiscard]] int write_index();
    // A new transaction's entry is written without waiting for the disk,
    // and the undone transactions it discards are only marked: once the
    // journal holds the transaction's chunk, this writes those and flushes
    // the index file. Without sync the flush is left due: a save records
    // its mark next, and that entry's flush takes the earlier ones along.
    [[nodiscard]] int finish_transaction(bool sync = true);
    // A flush left due and not yet taken along by a later entry's (a save
    // that stopped before its mark): done now. Raises nothing.
    void flush_due();

    // The position undo would pick (the last done) or redo would pick (the
    // first undone); -1 when none.
    int undo_position() const;
    int redo_position() const;
    // The last done step, with or without an operation name; -1 when none.
    int in_force_position() const;

private:
    [[nodiscard]] int append_entry(const std::string& tag, const WZObject& object, bool createFolder, bool sync = true);
    [[nodiscard]] int write_unwritten_entries();

    std::string m_fileName;
    WZPtrArray<WZDBTransaction> m_transaction;
    int m_lastSave;
    int m_appFileVersion;
    int m_undoFloor = 0;
    // The token of the history the floor was taken from; empty for this
    // index's own.
    std::string m_floorHistory;
    // The history a file made anew goes on with; empty for a new one.
    std::string m_continued;
    // Transactions whose entries follow the last save's entry.
    std::vector<int> m_changedAfterSave;
    mutable std::string m_token;
    // Undone transactions a new transaction discarded, not yet written.
    std::vector<int> m_unwrittenDiscards;
    // New transactions whose entries could not be written yet, in order.
    std::vector<int> m_unwrittenEntries;
    // Entries were appended whose flush was left to a later entry.
    bool m_flushDue = false;
};

std::ostream& operator<<(std::ostream& os, const WZDBIndex& index);
