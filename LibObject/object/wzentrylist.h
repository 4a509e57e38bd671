#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class WZLineReader;

// The entries of the block an object read last (its kept entries once its
// members have taken theirs), as WZObject holds them: in a list made only
// once there is an entry to keep, so that the many records whose members
// take every line keep no list at all.
//
// A block is read line by line into a per-thread buffer and stays there, in
// place, while the object's members read it: a reader that knows the lines
// it takes looks at tags and values where they lie (field()) and takes
// them (take_fields()), so a plain record makes no entry per line. The
// first use of the entries (entries(), kept()) makes an entry of every line
// not taken, in the order read: what stays is exactly what reading every
// line as an entry and removing the ones taken leaves. One object of a
// thread holds the buffer at a time; a block read into another one first
// turns the holder's lines into entries.
//
// The functions take the object's slot (its pointer to the list, null while
// it keeps nothing); the slot is also what holds the buffer.
class WZEntryList : public WZPtrArray<WZSerialisationEntry>
{
public:
    typedef WZPtrArray<WZSerialisationEntry>* Slot;
    struct Lines; // the thread's line buffer

    WZEntryList();
    // Its entries go back to the thread's pool.
    ~WZEntryList();

    // The entries, lines still in place made entries first; a list is made
    // for the slot when it has none (to add to it).
    static WZPtrArray<WZSerialisationEntry>& entries(Slot& slot);
    // The same to look at (and take from): an empty list shared by every
    // slot that keeps nothing, to which nothing is ever added.
    static WZPtrArray<WZSerialisationEntry>& kept(Slot& slot)
    {
        if (in_place(slot))
            make_entries(slot);
        return slot != nullptr ? *slot : no_entries();
    }
    // Empties the slot, lines in place included, and deletes its list.
    static void reset(Slot& slot)
    {
        if (slot != nullptr)
            empty_slot(slot);
    }
    // Lines in place become entries, and an empty list is deleted: a
    // record whose members took every entry keeps none.
    static void settle(Slot& slot)
    {
        if (slot != nullptr)
            settle_slot(slot);
    }

    // Reads the entries of a block from in (after its "{" line) up to its
    // "}" line or the end of the input, replacing what the slot held. A
    // member block's lines are read whole (as read_entry reads them); a
    // block that does not end is WZErrC_FileTooShort, and the lines read
    // before it stay in the slot.
    static int read_block(Slot& slot, WZLineReader& in);

    // One item as a reader sees it: its kind, and its tag and value
    // unescaped, valid until the slot changes.
    struct Field
    {
        WZSerialisationEntry::E_ReadMode type;
        const char* tag;
        size_t tagSize;
        const char* value;
        size_t valueSize;
    };
    // The items of a slot: its lines in place, or its entries. Valid until
    // the slot changes.
    class Fields
    {
    public:
        explicit Fields(const Slot& slot);
        int count() const;
        // Item index (0 <= index < count()).
        void get(int index, Field& out) const;

    private:
        const WZPtrArray<WZSerialisationEntry>* m_list;
        const Lines* m_lines;
    };
    // Removes the items at the indexes (ascending, each once); the others
    // keep their order (lines in place stay in place, so the next reader
    // looks at them where they lie too).
    static void take_fields(Slot& slot, const std::vector<int>& indexes)
    {
        take_fields(slot, indexes.data(), indexes.size());
    }
    static void take_fields(Slot& slot, const int* indexes, size_t count);

    // The indexes of the items a reader takes, ascending: on the stack while
    // few (the fields of a record, a short list of ids), in a vector beyond.
    class Indexes
    {
    public:
        void add(int index)
        {
            if (m_count < C_OnStack) {
                m_onStack[m_count++] = index;
                return;
            }
            if (m_more.empty())
                m_more.assign(m_onStack, m_onStack + C_OnStack);
            m_more.push_back(index);
        }
        // Adds an index that may lie before those added (none is added twice).
        void insert(int index)
        {
            add(index);
            int* const first = data();
            int* const last = first + size() - 1;
            std::rotate(std::upper_bound(first, last, index), last, last + 1);
        }
        int* data() { return m_more.empty() ? m_onStack : m_more.data(); }
        size_t size() const { return m_more.empty() ? m_count : m_more.size(); }

    private:
        static constexpr size_t C_OnStack = 32;
        int m_onStack[C_OnStack];
        size_t m_count = 0;
        std::vector<int> m_more; // all of them, once more than C_OnStack
    };

    // Deletes the entry at an index known to be in the list and closes the gap.
    static void erase_at(WZPtrArray<WZSerialisationEntry>& list, int index);

    // Whether the size bytes at a and at b are the same: what readers
    // compare tags with, inline a word at a time (tags are short, and a
    // call to memcmp costs more than the comparison). The last word, or the
    // last half word of a short text, overlaps the one before, so no byte
    // is compared alone but in a text of one to three.
    static bool same_bytes(const char* a, const char* b, size_t size)
    {
        if (size >= 8) {
            for (size_t at = 0; at + 8 < size; at += 8)
                if (load<uint64_t>(a + at) != load<uint64_t>(b + at))
                    return false;
            return load<uint64_t>(a + size - 8) == load<uint64_t>(b + size - 8);
        }
        if (size >= 4)
            return load<uint32_t>(a) == load<uint32_t>(b)
                   && load<uint32_t>(a + size - 4) == load<uint32_t>(b + size - 4);
        // One to three bytes: the first, the middle and the last are all.
        return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
    }

    // The one pool of entries of a thread. Entries taken from a record, and
    // those of a list that goes, are kept whole for the next records read on
    // the thread, with the room of their strings: a value longer than a
    // string holds in place (every stored date) then costs no allocation per
    // line. fresh_entry gives one set to its defaults; recycle_entry takes
    // one back (or deletes it: the pool is full, its strings hold too much,
    // or the address checker watches the heap).
    static WZSerialisationEntry* fresh_entry();
    static void recycle_entry(WZSerialisationEntry* entry);

private:
    template <class T>
    static T load(const char* at)
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    void reserve_more(size_t count) { m_elements.reserve(m_elements.size() + count); }
    // Deletes the entries at the indexes (ascending, each once) in one pass.
    void remove_at(const int* indexes, size_t count);

    // A slot whose lines are in place points at this mark (never used as a
    // list), so whether it holds them is known without the thread's state.
    // Such a slot has no list besides; one is made once lines become entries.
    static WZEntryList s_inPlaceMark;
    static bool in_place(const Slot& slot) { return slot == &s_inPlaceMark; }
    static WZPtrArray<WZSerialisationEntry>& no_entries();
    // A slot's list is deleted as the list it is, so that its entries go
    // back to the pool.
    static void delete_list(Slot slot);
    static void empty_slot(Slot& slot);
    static void settle_slot(Slot& slot);
    static Lines* held_by(const Slot& slot);
    static void make_entries(Slot& slot);
    static void drop_lines(Slot& slot);
};

// The lines of the block read last on the thread, held by one slot: their
// bytes one after the other in text, and per line where it lies, the kind,
// tag and value it reads as (an escaped line's tag and value unescaped
// after it in text), or the entry made of a member block (read whole), and
// whether a reader took it.
struct WZEntryList::Lines
{
    struct Line
    {
        size_t offset;
        size_t size;
        size_t tagOffset;
        size_t tagSize;
        size_t valueOffset;
        size_t valueSize;
        WZSerialisationEntry::E_ReadMode type;
        bool taken;
        WZSerialisationEntry* block;
    };

    // The bytes, of which the first used count (kept as a plain buffer: a
    // line is copied in without a call into the string class).
    std::vector<char> text;
    size_t used = 0;
    // The lines read; those before first are taken and gone (readers take
    // mostly from the front, which then moves no line).
    std::vector<Line> lines;
    size_t first = 0;
    size_t blocks = 0; // lines that are member blocks

    // Readers may look at up to sixteen bytes from a line's start, past
    // its end: text holds this many more than used.
    static const size_t C_Slack = 16;

    ~Lines();
    // Where the tag of a field line (a "!" first, size > 1 bytes, in text)
    // ends: at its second "!", or size when there is none.
    static size_t tag_end(const char* line, size_t size);
    // Copies size bytes in after those used; returns where they start.
    size_t put(const char* data, size_t size);
    // Appends a line that is neither a member block's first line nor the
    // end line (noEscape: known to hold no escape byte).
    void add(const char* data, size_t size, bool noEscape);
};

// Looked at for every field line read: inline.
inline size_t WZEntryList::Lines::tag_end(const char* line, size_t size)
{
    size_t from = 1;
#if defined(__SSE2__)
    // A tag mostly ends in the line's first sixteen bytes: they are looked
    // at at once (the copy has slack after it), the first byte left out.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8(WZSerialisationEntry::C_MarkTagValue))))
                           & ~1u;
    if (marks != 0)
        return std::min(size, static_cast<size_t>(__builtin_ctz(marks)));
    if (size <= 16)
        return size;
    from = 16;
#endif
    const void* stop = std::memchr(line + from, WZSerialisationEntry::C_MarkTagValue, size - from);
    return stop != nullptr ? static_cast<size_t>(static_cast<const char*>(stop) - line) : size;
}

// Looked at once per line by every reader of a record: inline.
inline int WZEntryList::Fields::count() const
{
    if (m_lines != nullptr)
        return static_cast<int>(m_lines->lines.size() - m_lines->first);
    return m_list != nullptr ? m_list->size() : 0;
}

inline void WZEntryList::Fields::get(int index, Field& out) const
{
    const WZSerialisationEntry* entry = nullptr;
    if (m_lines != nullptr) {
        const Lines::Line& line = m_lines->lines[m_lines->first + static_cast<size_t>(index)];
        entry = line.block;
        if (entry == nullptr) {
            const char* text = m_lines->text.data();
            out.type = line.type;
            out.tag = text + line.tagOffset;
            out.tagSize = line.tagSize;
            out.value = text + line.valueOffset;
            out.valueSize = line.valueSize;
            return;
        }
    } else {
        entry = (*m_list)[index];
    }
    out.type = entry->get_entrytype();
    out.tag = entry->get_tag().data();
    out.tagSize = entry->get_tag().size();
    out.value = entry->get_value().data();
    out.valueSize = entry->get_value().size();
}
