#pragma once

#include <ostream>
#include <string>
#include <vector>

// The undo index: the transactions recorded since the last cleaning, each
// done, undone or discarded, and the mark of the last full save.
//
// This is the in-memory part that saving and loading rely on; the index
// file, transactions and undo/redo arrive with the journal and fill in
// load(), add_transaction(), undo() and redo() here.
class WZDBIndex
{
public:
    WZDBIndex();
    WZDBIndex(const WZDBIndex& other);
    virtual ~WZDBIndex();
    virtual void dump(std::ostream& os, int indent) const;

    WZDBIndex& operator=(const WZDBIndex& other);
    bool operator==(const WZDBIndex& other) const;
    void set_defaults(bool all);

    void initialise(const std::string& fileName) { m_fileName = fileName; }
    const std::string& get_filename() const { return m_fileName; }
    int load();
    void reset();
    int size() const { return static_cast<int>(m_status.size()); }
    // Status of the transaction at a position: 0 done, 1 undone,
    // 2 discarded; 0 for a position outside the list.
    int get_status(int id) const;
    int mark_save();
    int get_last_save() const { return m_lastSave; }

private:
    std::string m_fileName;
    std::vector<int> m_status;
    int m_lastSave;
};
