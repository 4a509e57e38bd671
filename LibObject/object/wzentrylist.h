#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzserialisationentry.h"

#include <cstddef>
#include <vector>

class WZLineReader;

// The entries of the block an object read last (its kept entries once its
// members have taken theirs), as WZObject holds them.
//
// A block is read line by line into a per-thread buffer and stays there, in
// place, while the object's members read it: a reader that knows the lines
// it takes looks at tags and values where they lie (field()) and takes
// them (take_fields()), so a plain record makes no entry per line. The
// first use of the list as entries (entries()) makes an entry of every line
// not taken, in the order read: what stays is exactly what reading every
// line as an entry and removing the ones taken leaves. One list of a thread
// holds the buffer at a time; a block read into another list first turns
// the holder's lines into entries.
class WZEntryList : public WZPtrArray<WZSerialisationEntry>
{
public:
    WZEntryList();
    ~WZEntryList();
    WZEntryList(const WZEntryList&) = delete;
    WZEntryList& operator=(const WZEntryList&) = delete;

    // The list of an object (every WZObject holds a WZEntryList).
    static WZEntryList& of(WZPtrArray<WZSerialisationEntry>* entries) { return *static_cast<WZEntryList*>(entries); }

    // The list as entries: lines still in place become entries first.
    WZPtrArray<WZSerialisationEntry>& entries()
    {
        if (m_inPlace)
            make_entries();
        return *this;
    }
    // Empties the list, lines in place included.
    void reset();

    // Reads the entries of a block from in (after its "{" line) up to its
    // "}" line or the end of the input, replacing what the list held. A
    // member block's lines are read whole (as read_entry reads them); a
    // block that does not end is WZErrC_FileTooShort, and the lines read
    // before it stay in the list.
    int read_block(WZLineReader& in);

    // One item as a reader sees it: its kind, and its tag and value
    // unescaped, valid until the next call of field() on any list of the
    // thread or a change of this list.
    struct Field
    {
        WZSerialisationEntry::E_ReadMode type = WZSerialisationEntry::E_RawData;
        const char* tag = nullptr;
        size_t tagSize = 0;
        const char* value = nullptr;
        size_t valueSize = 0;
    };
    // The number of items (lines in place or entries).
    int field_count() const;
    // Item index (0 <= index < field_count()).
    void field(int index, Field& out) const;
    // Removes the items at the indexes (ascending, each once); the others
    // keep their order and are entries from then on.
    void take_fields(const std::vector<int>& indexes);

    // Gives the room of an empty list back: a record whose members took
    // every entry keeps none, and a document holds many records.
    void release_if_empty();
    // Deletes the entry at an index known to be in the list and closes the gap.
    void erase_at(int index);

    // Entries taken from a record are kept whole for the next records read
    // on the thread, with the room of their strings: a value longer than a
    // string holds in place (every stored date) then costs no allocation per
    // line.
    static WZSerialisationEntry* fresh_entry();
    static void recycle_entry(WZSerialisationEntry* entry);

private:
    void make_entries();
    void drop_lines();

    bool m_inPlace = false; // this list holds the thread's line buffer
};
