#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbtransaction.h"
#include "LibObject/object/wzobject.h"

#include <ostream>
#include <string>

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
    const WZDBTransaction* get_transaction(int id) const;

    bool can_undo() const;
    bool can_redo() const;
    std::string get_undo_operation() const;
    std::string get_redo_operation() const;

    int add_transaction(const std::string& operation, std::string& tag, int appFileVersion);
    int undo();
    int redo();
    int mark_save();
    int load();
    int write_transaction(const WZDBTransaction& transaction);
    int write_index();

private:
    // The position undo would pick (the last done) or redo would pick (the
    // first undone); -1 when none.
    int undo_position() const;
    int redo_position() const;
    int append_entry(const std::string& tag, const WZObject& object, bool createFolder);

    std::string m_fileName;
    WZPtrArray<WZDBTransaction> m_transaction;
    int m_lastSave;
    int m_appFileVersion;
};

std::ostream& operator<<(std::ostream& os, const WZDBIndex& index);
