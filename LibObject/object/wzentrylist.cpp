#include "LibObject/object/wzentrylist.h"

#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzlinereader.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// At most C_MaxSpare entries are kept for reuse, each holding at most
// C_MaxSpareRoom bytes (a member block's text is not kept); those left when
// the thread ends are deleted.
const size_t C_MaxSpare = 64;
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

// The lines of the block read last on the thread, held by one list: their
// bytes one after the other in text, and per line where it lies, or the
// entry made of a member block (read whole), and whether a reader took it.
struct Line
{
    size_t offset;
    size_t size;
    WZSerialisationEntry* block;
    bool taken;
};

thread_local bool t_linesAlive = true;

struct Lines
{
    WZEntryList* holder = nullptr;
    std::string text;
    std::vector<Line> lines;
    ~Lines()
    {
        t_linesAlive = false;
        for (const Line& line : lines)
            delete line.block;
    }
};

thread_local Lines t_lines;

// The entry an escaped line makes, for field(): such lines are rare.
thread_local WZSerialisationEntry t_escaped;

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
    drop_lines();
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

void WZEntryList::drop_lines()
{
    if (!m_inPlace)
        return;
    m_inPlace = false;
    if (!t_linesAlive || t_lines.holder != this)
        return;
    for (Line& line : t_lines.lines) {
        recycle_entry(line.block);
        line.block = nullptr;
    }
    t_lines.lines.clear();
    t_lines.holder = nullptr;
}

void WZEntryList::reset()
{
    drop_lines();
    clear();
}

void WZEntryList::make_entries()
{
    if (!m_inPlace)
        return;
    if (!t_linesAlive || t_lines.holder != this) {
        m_inPlace = false;
        return;
    }
    m_elements.reserve(m_elements.size() + t_lines.lines.size());
    // Each line is marked taken once it is an entry, so that a failure part
    // way leaves no line to be made twice.
    for (Line& line : t_lines.lines) {
        if (line.taken) {
            recycle_entry(line.block);
            line.block = nullptr;
            continue;
        }
        if (line.block != nullptr) {
            m_elements.push_back(line.block);
            line.block = nullptr;
        } else {
            std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
            entry->set_from_line(t_lines.text.data() + line.offset, line.size);
            m_elements.push_back(entry.release());
        }
        line.taken = true;
    }
    t_lines.lines.clear();
    t_lines.holder = nullptr;
    m_inPlace = false;
}

int WZEntryList::read_block(WZLineReader& in)
{
    reset();
    if (!t_linesAlive) {
        // The thread is ending: read as entries.
        for (;;) {
            std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
            const int result = entry->read_entry(in);
            if (result == WZErrC_okEndOfRecord)
                return WZErrC_ok;
            if (result != WZErrC_ok && iswzwarn(result))
                return result;
            push_back(entry.release());
        }
    }
    auto claim = [this] {
        if (t_lines.holder != nullptr && t_lines.holder != this)
            t_lines.holder->make_entries();
        if (t_lines.holder != this) {
            t_lines.text.clear();
            t_lines.lines.clear();
            t_lines.holder = this;
        }
        m_inPlace = true;
    };
    claim();
    const char* data = nullptr;
    size_t size = 0;
    while (in.next(data, size)) {
        if (size > 0 && data[0] == WZSerialisationEntry::C_ClassEnd)
            break;
        if (!WZSerialisationEntry::starts_member_block(data, size)) {
            t_lines.lines.push_back(Line{t_lines.text.size(), size, nullptr, false});
            t_lines.text.append(data, size);
            continue;
        }
        std::unique_ptr<WZSerialisationEntry, Recycle> entry(fresh_entry());
        const int result = entry->read_member_block(in, data, size);
        if (result != WZErrC_ok && iswzwarn(result))
            return result;
        // Should an error handler have read a block meanwhile, the lines so
        // far are entries now, and the next ones follow them.
        if (!m_inPlace || t_lines.holder != this) {
            make_entries();
            claim();
        }
        t_lines.lines.push_back(Line{0, 0, entry.get(), false});
        entry.release();
    }
    return WZErrC_ok;
}

int WZEntryList::field_count() const
{
    if (m_inPlace && t_linesAlive && t_lines.holder == this)
        return static_cast<int>(m_elements.size() + t_lines.lines.size());
    return size();
}

void WZEntryList::field(int index, Field& out) const
{
    const WZSerialisationEntry* entry = nullptr;
    if (!m_inPlace || !t_linesAlive || t_lines.holder != this) {
        entry = m_elements[static_cast<size_t>(index)];
    } else if (static_cast<size_t>(index) < m_elements.size()) {
        entry = m_elements[static_cast<size_t>(index)];
    } else {
        const Line& line = t_lines.lines[static_cast<size_t>(index) - m_elements.size()];
        entry = line.block;
        if (entry == nullptr) {
            const char* data = t_lines.text.data() + line.offset;
            const size_t size = line.size;
            if (std::memchr(data, WZSerialisationEntry::C_Escape, size) != nullptr) {
                t_escaped.set_defaults();
                t_escaped.set_from_line(data, size);
                entry = &t_escaped;
            } else if (size >= 2 && data[0] == WZSerialisationEntry::C_MarkTagValue) {
                // "!tag!value" with nothing to unescape: both in place.
                const void* stop = std::memchr(data + 1, WZSerialisationEntry::C_MarkTagValue, size - 1);
                const char* tagEnd = stop != nullptr ? static_cast<const char*>(stop) : data + size;
                out.type = WZSerialisationEntry::E_TaggedField;
                out.tag = data + 1;
                out.tagSize = static_cast<size_t>(tagEnd - data - 1);
                out.value = stop != nullptr ? tagEnd + 1 : data + size;
                out.valueSize = static_cast<size_t>(data + size - out.value);
                return;
            } else {
                out.type = WZSerialisationEntry::E_RawData;
                out.tag = data;
                out.tagSize = 0;
                out.value = data;
                out.valueSize = size;
                return;
            }
        }
    }
    out.type = entry->get_entrytype();
    out.tag = entry->get_tag().data();
    out.tagSize = entry->get_tag().size();
    out.value = entry->get_value().data();
    out.valueSize = entry->get_value().size();
}

void WZEntryList::take_fields(const std::vector<int>& indexes)
{
    if (indexes.empty())
        return;
    if (m_inPlace && t_linesAlive && t_lines.holder == this && m_elements.empty()) {
        // The lines not taken become entries at once: the indexes of the
        // list stay those of its entries.
        for (const int index : indexes)
            t_lines.lines[static_cast<size_t>(index)].taken = true;
        make_entries();
        return;
    }
    make_entries();
    // One pass: what is not taken moves down over what is.
    size_t next = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (next < indexes.size() && static_cast<size_t>(indexes[next]) == i) {
            ++next;
            recycle_entry(m_elements[i]);
            continue;
        }
        m_elements[kept++] = m_elements[i];
    }
    m_elements.resize(kept);
}

void WZEntryList::release_if_empty()
{
    make_entries();
    if (m_elements.empty() && m_elements.capacity() > 0)
        std::vector<WZSerialisationEntry*>().swap(m_elements);
}

void WZEntryList::erase_at(int index)
{
    make_entries();
    WZSerialisationEntry* entry = m_elements[static_cast<size_t>(index)];
    m_elements.erase(m_elements.begin() + index);
    recycle_entry(entry);
}
