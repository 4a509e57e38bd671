#include "LibObject/object/wzentrylist.h"

#include "LibCore/diagnostics/wzsanitizer.h"
#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzlinereader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The one pool of entries: at most C_MaxSpare entries are kept for reuse,
// each holding at most C_MaxSpareRoom bytes (a member block's text is not
// kept); those left when the thread ends are deleted. Under the address
// checker none is kept: an entry deleted at once is what it watches for a
// use after the free.
const size_t C_MaxSpare = C_AddressSanitizer ? 0 : 64;
const size_t C_MaxSpareRoom = 256;
thread_local bool t_spareAlive = true;

struct SpareEntries
{
    std::vector<WZSerialisationEntry*> entries;
    ~SpareEntries()
    {
        t_spareAlive = false;
        for (WZSerialisationEntry* entry : entries)
            delete entry;
    }
};

thread_local SpareEntries t_spare;

thread_local bool t_linesAlive = true;
// The slot that holds the thread's lines, and those lines (plain pointers,
// cheap to reach on every field looked at).
thread_local const WZEntryList::Slot* t_holder = nullptr;
thread_local WZEntryList::Lines* t_held = nullptr;

// The entry an escaped line makes, to find its tag and value.
thread_local WZSerialisationEntry t_escaped;

} // namespace

WZEntryList::Lines::~Lines()
{
    t_linesAlive = false;
    if (t_holder != nullptr)
        *const_cast<WZEntryList::Slot*>(t_holder) = nullptr; // its lines go with the thread
    t_holder = nullptr;
    for (const Line& line : lines)
        delete line.block;
}

inline size_t WZEntryList::Lines::put(const char* data, size_t size)
{
    const size_t at = used;
    if (at + size + C_Slack > text.size())
        text.resize(std::max(2 * text.size(), at + size + C_Slack + 4096));
    if (size > 0)
        std::memcpy(text.data() + at, data, size);
    used = at + size;
    return at;
}

inline void WZEntryList::Lines::add(const char* data, size_t size, bool noEscape)
{
    Line line{put(data, size), size, 0, 0, 0, 0, WZSerialisationEntry::E_RawData, false, nullptr};
    if (!noEscape && std::memchr(data, WZSerialisationEntry::C_Escape, size) != nullptr) {
        t_escaped.set_defaults();
        t_escaped.set_from_line(data, size);
        line.type = t_escaped.get_entrytype();
        line.tagSize = t_escaped.get_tag().size();
        line.tagOffset = put(t_escaped.get_tag().data(), line.tagSize);
        line.valueSize = t_escaped.get_value().size();
        line.valueOffset = put(t_escaped.get_value().data(), line.valueSize);
    } else if (size >= 2 && data[0] == WZSerialisationEntry::C_MarkTagValue) {
        // "!tag!value" with nothing to unescape: both where they lie.
        const size_t tagEnd = tag_end(text.data() + line.offset, size);
        const bool stop = tagEnd < size;
        line.type = WZSerialisationEntry::E_TaggedField;
        line.tagOffset = line.offset + 1;
        line.tagSize = tagEnd - 1;
        line.valueOffset = line.offset + (stop ? tagEnd + 1 : size);
        line.valueSize = size - (stop ? tagEnd + 1 : size);
    } else {
        line.valueOffset = line.offset;
        line.valueSize = size;
    }
    lines.push_back(line);
}

namespace {

thread_local WZEntryList::Lines t_lines;

struct Recycle
{
    void operator()(WZSerialisationEntry* entry) const { WZEntryList::recycle_entry(entry); }
};

} // namespace

WZEntryList::WZEntryList()
    : WZPtrArray<WZSerialisationEntry>(true)
{
}

WZEntryList::~WZEntryList()
{
    for (WZSerialisationEntry* entry : m_elements)
        recycle_entry(entry);
    m_elements.clear();
}

void WZEntryList::delete_list(Slot slot)
{
    delete static_cast<WZEntryList*>(slot);
}

// The list shared by every slot that keeps no entry; nothing is added to it.
WZPtrArray<WZSerialisationEntry>& WZEntryList::no_entries()
{
    static WZPtrArray<WZSerialisationEntry> none(true);
    return none;
}

WZSerialisationEntry* WZEntryList::fresh_entry()
{
    if (!t_spareAlive || t_spare.entries.empty())
        return new WZSerialisationEntry();
    WZSerialisationEntry* entry = t_spare.entries.back();
    t_spare.entries.pop_back();
    entry->set_defaults(); // clears the strings and keeps their room
    return entry;
}

void WZEntryList::recycle_entry(WZSerialisationEntry* entry)
{
    if (entry != nullptr && t_spareAlive && t_spare.entries.size() < C_MaxSpare
        && entry->get_value().capacity() <= C_MaxSpareRoom && entry->get_tag().capacity() <= C_MaxSpareRoom) {
        t_spare.entries.push_back(entry);
        return;
    }
    delete entry;
}

WZEntryList WZEntryList::s_inPlaceMark;

WZEntryList::Lines* WZEntryList::held_by(const Slot& slot)
{
    return in_place(slot) ? t_held : nullptr;
}

void WZEntryList::drop_lines(Slot& slot)
{
    if (!in_place(slot))
        return;
    slot = nullptr;
    if (!t_linesAlive)
        return;
    for (Lines::Line& line : t_held->lines) {
        recycle_entry(line.block);
        line.block = nullptr;
    }
    t_held->lines.clear();
    t_held->first = 0;
    t_held->blocks = 0;
    t_holder = nullptr;
}

WZPtrArray<WZSerialisationEntry>& WZEntryList::entries(Slot& slot)
{
    make_entries(slot);
    if (slot == nullptr)
        slot = new WZEntryList();
    return *slot;
}

void WZEntryList::empty_slot(Slot& slot)
{
    if (in_place(slot)) {
        drop_lines(slot);
        return;
    }
    delete_list(slot);
    slot = nullptr;
}

void WZEntryList::settle_slot(Slot& slot)
{
    make_entries(slot);
    if (slot != nullptr && slot->empty()) {
        delete_list(slot);
        slot = nullptr;
    }
}

void WZEntryList::make_entries(Slot& slot)
{
    if (!in_place(slot))
        return;
    slot = nullptr;
    if (!t_linesAlive)
        return;
    Lines* held = t_held;
    t_holder = nullptr;
    const auto begin = held->lines.begin() + static_cast<std::ptrdiff_t>(held->first);
    size_t left = 0;
    for (auto line = begin; line != held->lines.end(); ++line)
        left += line->taken ? 0 : 1;
    if (left > 0) {
        slot = new WZEntryList();
        static_cast<WZEntryList*>(slot)->reserve_more(left);
    }
    // Each line is marked taken once it is an entry, so that a failure part
    // way leaves no line to be made twice.
    for (auto at = begin; at != held->lines.end(); ++at) {
        Lines::Line& line = *at;
        if (line.taken) {
            recycle_entry(line.block);
            line.block = nullptr;
            continue;
        }
        if (line.block != nullptr) {
            slot->push_back(line.block);
            line.block = nullptr;
        } else {
            std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
            entry->set_from_line(held->text.data() + line.offset, line.size);
            slot->push_back(entry.get());
            entry.release();
        }
        line.taken = true;
    }
    held->lines.clear();
    held->first = 0;
    held->blocks = 0;
}

int WZEntryList::read_block(Slot& slot, WZLineReader& in)
{
    reset(slot);
    // The rest of the block as entries: when the thread is ending, or
    // should an error handler have read a block into another object
    // meanwhile (the lines so far are entries then).
    auto read_as_entries = [&slot, &in]() -> int {
        for (;;) {
            std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
            const int result = entry->read_block_entry(in);
            if (result == WZErrC_okEndOfRecord)
                return WZErrC_ok;
            if (result != WZErrC_ok && iswzwarn(result))
                return result;
            entries(slot).push_back(entry.get());
            entry.release();
        }
    };
    if (!t_linesAlive)
        return read_as_entries();
    Lines& lines = t_lines;
    if (t_holder != nullptr)
        make_entries(*const_cast<Slot*>(t_holder));
    lines.used = 0;
    lines.lines.clear();
    lines.first = 0;
    lines.blocks = 0;
    t_held = &lines;
    t_holder = &slot;
    slot = &s_inPlaceMark;
    const char* data = nullptr;
    size_t size = 0;
    while (in.next(data, size)) {
        if (size > 0 && data[0] == WZSerialisationEntry::C_ClassEnd)
            break;
        if (WZSerialisationEntry::starts_bare_block(data, size))
            return WZSerialisationEntry::pass_bare_block(in);
        if (!WZSerialisationEntry::starts_member_block(data, size)) {
            lines.add(data, size, in.line_has_no_backslash());
            continue;
        }
        std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
        const int result = entry->read_member_block(in, data, size);
        if (result != WZErrC_ok && iswzwarn(result))
            return result;
        if (!in_place(slot)) {
            entries(slot).push_back(entry.get());
            entry.release();
            return read_as_entries();
        }
        lines.lines.push_back(Lines::Line{0, 0, 0, 0, 0, 0, entry->get_entrytype(), false, entry.get()});
        entry.release();
        ++lines.blocks;
    }
    return WZErrC_ok;
}

WZEntryList::Fields::Fields(const Slot& slot)
    : m_list(in_place(slot) ? nullptr : slot)
    , m_lines(held_by(slot))
{
}

void WZEntryList::take_fields(Slot& slot, const int* indexes, size_t count)
{
    if (count == 0)
        return;
    if (in_place(slot)) {
        Lines* held = t_linesAlive ? t_held : nullptr;
        if (held == nullptr) {
            make_entries(slot);
            return;
        }
        // Lines taken from the front are passed over; what is not taken
        // after them moves down over what is, in place. Either way the
        // indexes of the slot stay those its entries would have, and the
        // next reader looks at the lines where they lie too.
        std::vector<Lines::Line>& lines = held->lines;
        const size_t first = held->first;
        size_t next = 0;
        while (next < count && static_cast<size_t>(indexes[next]) == next)
            ++next;
        for (size_t i = first; held->blocks > 0 && i < first + next; ++i) {
            if (lines[i].block != nullptr) {
                recycle_entry(lines[i].block);
                lines[i].block = nullptr;
                --held->blocks;
            }
        }
        held->first = first + next;
        if (next < count) {
            size_t kept = held->first;
            for (size_t i = held->first; i < lines.size(); ++i) {
                if (next < count && static_cast<size_t>(indexes[next]) + first == i) {
                    ++next;
                    if (lines[i].block != nullptr) {
                        recycle_entry(lines[i].block);
                        --held->blocks;
                    }
                    continue;
                }
                lines[kept++] = lines[i];
            }
            lines.resize(kept);
        }
        if (held->first == lines.size()) {
            // Every line taken (a plain record): nothing is kept.
            t_holder = nullptr;
            slot = nullptr;
        }
        return;
    }
    if (slot != nullptr)
        static_cast<WZEntryList*>(slot)->remove_at(indexes, count);
}

void WZEntryList::erase_at(WZPtrArray<WZSerialisationEntry>& list, int index)
{
    WZSerialisationEntry* entry = list.extract(index);
    recycle_entry(entry);
}

void WZEntryList::remove_at(const int* indexes, size_t count)
{
    // What is not taken moves down over what is.
    size_t next = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (next < count && static_cast<size_t>(indexes[next]) == i) {
            ++next;
            recycle_entry(m_elements[i]);
            continue;
        }
        m_elements[kept++] = m_elements[i];
    }
    m_elements.resize(kept);
}
