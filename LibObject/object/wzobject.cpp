#include "LibObject/object/wzobject.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibObject/object/wzconnectiondata.h"
#include "LibObject/object/wzdepthguard.h"
#include "LibObject/object/wzentrylist.h"
#include "LibObject/object/wzlinereader.h"
#include "LibObject/object/wzobjectindex.h"
#include "LibObject/object/wzserialisationentry.h"
#include "LibObject/object/wzsrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

int WZObject::WZErrC_ObjectFuncNotRegistered = get_wzerror()->allocate_code(
    "WZErrC_ObjectFuncNotRegistered", "The object creator function has not been registered.");
int WZObject::WZErrC_ObjectUnknown = get_wzerror()->allocate_code(
    "WZErrC_ObjectUnknown", "Could not find a reference to the supplied object name.");
int WZObject::WZErrC_ObjectNotRegistered = get_wzerror()->allocate_code(
    "WZErrC_ObjectNotRegistered", "That object has not been registered in the object database.");

const std::string WZObject::C_EmptyString;
bool WZObject::G_PurgeUnhandled = false;

namespace {

// Member blocks are read recursively (an object array element is itself a
// block); input from outside must not be able to exhaust the stack.
const int C_MaxBlockDepth = 100;
thread_local int t_blockDepth = 0;

// The line buffer of the reader, reused from block to block.
thread_local std::string t_line;

// The kept entries of an object (lines still in place become entries
// first; an object that keeps none shows the shared empty list, to which
// nothing is added). Const members look through here too: making the
// entries of lines in place changes what the object holds, not what it is.
inline WZPtrArray<WZSerialisationEntry>& entries_of(WZEntryList::Slot const& slot)
{
    return WZEntryList::kept(const_cast<WZEntryList::Slot&>(slot));
}

// A warning or worse; success (0, by far the most common value) is decided inline.
inline bool is_failure(int result)
{
    return result != 0 && iswzwarn(result);
}

} // namespace

// ---------------------------------------------------------------- life cycle

WZObject::WZObject()
    : m_readEntries(nullptr)
    , m_connectionData(nullptr)
    , m_classId(-1)
{
    WZObject::set_defaults(false);
}

WZObject::WZObject(const WZObject& other)
    : m_readEntries(nullptr)
    , m_connectionData(nullptr)
    , m_classId(-1)
{
    WZObject::set_defaults(false);
    *this = other;
}

WZObject::~WZObject()
{
    WZEntryList::reset(m_readEntries);
    delete m_connectionData;
}

WZObject& WZObject::operator=(const WZObject& other)
{
    if (this == &other)
        return *this;
    m_classId = other.m_classId;
    WZEntryList::reset(m_readEntries);
    if (!entries_of(other.m_readEntries).empty())
        WZEntryList::entries(m_readEntries) = entries_of(other.m_readEntries);
    delete m_connectionData;
    m_connectionData = nullptr;
    if (other.m_connectionData != nullptr)
        m_connectionData = new WZConnectionData(*this, *other.m_connectionData);
    return *this;
}

bool WZObject::operator==(const WZObject& other) const
{
    return m_classId == other.m_classId && entries_of(m_readEntries) == entries_of(other.m_readEntries)
           && m_connectionData == other.m_connectionData;
}

void WZObject::set_defaults(bool)
{
    WZEntryList::reset(m_readEntries);
}

void WZObject::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZObject", out, indent);
    dump.write_heading("Read Entries");
    for (const WZSerialisationEntry* entry : entries_of(m_readEntries))
        if (entry != nullptr)
            entry->dump(out, indent + 1);
    dump.write_heading("Connections");
    if (m_connectionData != nullptr)
        m_connectionData->dump(out, indent + 1);
}

int WZObject::serialise(std::istream*, std::ostream*, const std::string&, int)
{
    return WZErrC_ok;
}

void WZObject::register_wzobject()
{
}

std::ostream& operator<<(std::ostream& out, const WZObject&)
{
    return out;
}

// ---------------------------------------------------------------- registry

WZObjectPreReg::WZObjectPreReg(const std::string& className, WZCreateFn createFn)
{
    int classId = -1;
    wzclassindex()->append(className, createFn, classId);
}

void WZObject::register_objectname(const std::string& className, WZCreateFn createFn)
{
    // Every object made registers its class (and each of its bases), so a
    // load of many objects asks for the same few classes over and over: the
    // ones asked for last are remembered, each checked against the index
    // before it is used, instead of looking the name up each time.
    struct Recent
    {
        WZCreateFn createFn = nullptr;
        int classId = -1;
    };
    thread_local Recent t_recent[4];
    thread_local unsigned t_next = 0;
    if (createFn != nullptr) {
        for (const Recent& recent : t_recent) {
            if (recent.createFn != createFn)
                continue;
            const WZObjectIndexEntry* entry = wzclassindex()->find_id(recent.classId);
            if (entry != nullptr && entry->get_create_fn() == createFn && entry->get_name().size() == className.size()
                && WZEntryList::same_bytes(entry->get_name().data(), className.data(), className.size())) {
                m_classId = recent.classId;
                return;
            }
        }
    }
    int classId = -1;
    wzclassindex()->append(className, createFn, classId);
    m_classId = classId;
    if (createFn != nullptr && classId >= 0) {
        t_recent[t_next % 4] = Recent{createFn, classId};
        ++t_next;
    }
}

int WZObject::get_id_from_name(const std::string& className)
{
    const WZObjectIndexEntry* entry = wzclassindex()->find_name(className);
    return entry != nullptr ? entry->get_id() : -1;
}

int WZObject::get_class_index_entry(const std::string& className, WZObjectIndexEntry*& entry) const
{
    if (m_classId < 0)
        return wzerror(WZErrC_ObjectNotRegistered, WZ_HERE, "Object has invalid id %d", m_classId);
    if (!className.empty()) {
        entry = wzclassindex()->find_name(className);
        if (entry == nullptr)
            return wzerror(WZErrC_ObjectNotRegistered, WZ_HERE, "Object %s not in class index", className.c_str());
    } else {
        entry = wzclassindex()->find_id(m_classId);
        if (entry == nullptr)
            return wzerror(WZErrC_ObjectNotRegistered, WZ_HERE, "Object %d not in class index", m_classId);
    }
    return WZErrC_ok;
}

std::string WZObject::get_class_name() const
{
    WZObjectIndexEntry* entry = nullptr;
    if (is_failure(get_class_index_entry(C_EmptyString, entry)) || entry == nullptr)
        return std::string();
    return entry->get_name();
}

WZObject* WZObject::clone_class() const
{
    if (m_classId < 0) {
        wzerror(WZErrC_ObjectNotRegistered, WZ_HERE, "Object has invalid id %d", m_classId);
        return nullptr;
    }
    const WZObjectIndexEntry* entry = wzclassindex()->find_id(m_classId);
    if (entry == nullptr) {
        wzerror(WZErrC_ObjectNotRegistered, WZ_HERE, "Object %d not in class index", m_classId);
        return nullptr;
    }
    if (entry->get_create_fn() == nullptr) {
        wzerror(WZErrC_ObjectFuncNotRegistered, WZ_HERE, "Object %d has no cloner.", m_classId);
        return nullptr;
    }
    WZObject* clone = nullptr;
    bool failed = false;
    try {
        failed = is_failure(entry->get_create_fn()(clone, this));
    } catch (WZErrDetails&) {
        failed = true;
    }
    if (failed || clone == nullptr) {
        delete clone;
        wzerror(WZErrC_ObjectFuncNotRegistered, WZ_HERE, "Create function failed for %d", m_classId);
        return nullptr;
    }
    return clone;
}

// ---------------------------------------------------------------- signals

WZConnectionData& WZObject::connection_data()
{
    if (m_connectionData == nullptr)
        m_connectionData = new WZConnectionData(*this);
    return *m_connectionData;
}

namespace {

// Connects sender's signal to receiver's slot: the connection goes to the
// sender, the sender is noted at the receiver.
template <class Signal, class Slot>
int connect_to(WZObject* receiver, WZConnectionData& receiverData, WZObject* sender, const Signal& signal, Slot slot)
{
    if (sender == nullptr)
        return WZErrC_ok;
    if (sender->get_connection_data() == nullptr)
        sender->block_signals(false); // makes the sender's connection data, not blocked
    sender->get_connection_data()->add_connection(new WZConnection(receiver, signal, slot));
    receiverData.add_sender(sender);
    return WZErrC_ok;
}

} // namespace

int WZObject::connect_signal(WZObject* sender, const WZSignalVoid& signal, VoidSlot slot)
{
    return sender ? connect_to(this, connection_data(), sender, signal, slot) : WZErrC_ok;
}

int WZObject::connect_signal(WZObject* sender, const WZSignalInt& signal, IntSlot slot)
{
    return sender ? connect_to(this, connection_data(), sender, signal, slot) : WZErrC_ok;
}

int WZObject::connect_signal(WZObject* sender, const WZSignalObject& signal, ObjectSlot slot)
{
    return sender ? connect_to(this, connection_data(), sender, signal, slot) : WZErrC_ok;
}

int WZObject::emit_signal(const WZSignalVoid& signal)
{
    return m_connectionData != nullptr ? m_connectionData->emit_signal(signal) : WZErrC_ok;
}

int WZObject::emit_signal(const WZSignalInt& signal, int value)
{
    return m_connectionData != nullptr ? m_connectionData->emit_signal(signal, value) : WZErrC_ok;
}

int WZObject::emit_signal(const WZSignalObject& signal, WZObject* object)
{
    return m_connectionData != nullptr ? m_connectionData->emit_signal(signal, object) : WZErrC_ok;
}

int WZObject::remove_connections(WZObject* other)
{
    if (m_connectionData == nullptr)
        return WZErrC_ok;
    const int result = m_connectionData->remove_connections(other);
    // The other side drops its links to this object as well: a connection
    // left at a sender that this object no longer lists would point to this
    // object after its deletion.
    if (other != nullptr && other != this && other->m_connectionData != nullptr)
        other->m_connectionData->remove_connections(this);
    return result;
}

void WZObject::block_signals(bool block)
{
    connection_data().block_signals(block);
}

// ---------------------------------------------------------------- blocks

int WZObject::write_class(std::ostream& out, int flags) const
{
    WZObjectIndexEntry* entry = nullptr;
    WZ_RETURN_ON_WARN(get_class_index_entry(C_EmptyString, entry));
    if (entry == nullptr)
        return WZErrC_ok;
    {
        // The class start line, made on the stack for every class name of
        // ours (a longer one in a string).
        const std::string& name = entry->get_name();
        char line[128];
        std::string longLine;
        char* start = line;
        if (name.size() + 2 > sizeof line) {
            longLine.resize(name.size() + 2);
            start = &longLine[0];
        }
        start[0] = WZSerialisationEntry::C_ClassStart;
        std::memcpy(start + 1, name.data(), name.size());
        start[name.size() + 1] = '\n';
        WZSerialisationEntry::put_text(out, start, name.size() + 2);
    }
    WZ_RETURN_ON_WARN(const_cast<WZObject*>(this)->serialise(nullptr, &out, C_EmptyString, flags));
    if (!G_PurgeUnhandled)
        WZ_RETURN_ON_WARN(write_unhandled_data(m_classId, out));
    static const char C_EndLine[] = {WZSerialisationEntry::C_ClassEnd, '\n'};
    WZSerialisationEntry::put_text(out, C_EndLine, 2);
    // Lines are not flushed one by one; one flush per block still finds a
    // failed file before the caller moves on.
    out.flush();
    if (out.fail())
        return wzerror(WZErrC_FileWrite, WZ_HERE, "Write operation failed.");
    return WZErrC_ok;
}

int WZObject::read_class(std::istream& in, WZObject** created, WZObject* into, int flags)
{
    WZLineReader reader(in, t_line);
    return read_class(reader, created, into, flags);
}

int WZObject::read_class(WZLineReader& in, WZObject** created, WZObject* into, int flags)
{
    if (created == nullptr && into == nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "Both inClass and outClass were nullptr.");
    if (created != nullptr && into != nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "Both inClass and outClass were supplied.");
    if (into != nullptr)
        return read_block(in, nullptr, into, flags);
    // The caller of this form owns what was made, also after a failure.
    std::unique_ptr<WZObject> made;
    try {
        const int result = read_block(in, &made, nullptr, flags);
        *created = made.release();
        return result;
    } catch (WZErrDetails&) {
        *created = made.release();
        throw;
    }
}

int WZObject::read_class(WZLineReader& in, std::unique_ptr<WZObject>& created, int flags)
{
    created.reset();
    return read_block(in, &created, nullptr, flags);
}

int WZObject::read_class(std::istream& in, std::unique_ptr<WZObject>& created, int flags)
{
    WZLineReader reader(in, t_line);
    return read_class(reader, created, flags);
}

int WZObject::read_block(WZLineReader& in, std::unique_ptr<WZObject>* created, WZObject* into, int flags)
{
    const char* text = nullptr;
    size_t size = 0;
    bool found = false;
    while (in.next(text, size)) {
        if (size > 0 && text[0] == WZSerialisationEntry::C_ClassStart) {
            found = true;
            break;
        }
    }
    if (!found)
        return WZErrC_okEndOfFile;

    // The records of a file come in long runs of one class: the class found
    // last is taken again while the index still holds it under that name.
    thread_local int t_lastClass = -1;
    const char* name = text + 1;
    const size_t nameSize = size - 1;
    const WZObjectIndexEntry* entry = t_lastClass >= 0 && t_lastClass < wzclassindex()->size()
                                          ? wzclassindex()->find_id(t_lastClass)
                                          : nullptr;
    if (entry == nullptr || entry->get_name().size() != nameSize
        || !WZEntryList::same_bytes(entry->get_name().data(), name, nameSize)) {
        entry = wzclassindex()->find_name(std::string(name, nameSize));
        t_lastClass = entry != nullptr ? entry->get_id() : -1;
    }
    const auto className = [&] { return std::string(name, nameSize); };
    if (entry == nullptr)
        return wzerror(WZErrC_ObjectUnknown, WZ_HERE, "Could not identify object %s", className().c_str());
    if (entry->get_create_fn() == nullptr)
        return wzerror(WZErrC_ObjectFuncNotRegistered, WZ_HERE, "No create function for %s", className().c_str());

    if (t_blockDepth >= C_MaxBlockDepth)
        return wzerror(WZErrC_FileInvalid, WZ_HERE, "Member objects are nested deeper than %d levels.",
                       C_MaxBlockDepth);
    const WZDepthGuard depth(t_blockDepth);

    WZObject* target = into;
    if (created != nullptr) {
        WZObject* made = nullptr;
        const int result = entry->get_create_fn()(made, nullptr);
        created->reset(made);
        WZ_RETURN_ON_WARN(result);
        target = made;
    }
    if (target == nullptr) {
        if (get_wzerror()->get_value() != 0)
            wzsysinfo_append(WZ_HERE, "Create function failed for %s", className().c_str());
        return wz_failed_value(WZErrC_NullPointer);
    }

    // The block's lines may stay in place while the members read them; they
    // are the object's entries again on every way out.
    struct Settle
    {
        WZEntryList::Slot& slot;
        ~Settle()
        {
            try {
                WZEntryList::settle(slot);
            } catch (...) {
                WZEntryList::reset(slot); // out of memory: what was kept is lost, never left half made
            }
        }
    } settle{target->m_readEntries};
    target->clear_unhandled_data();
    WZ_RETURN_ON_WARN(target->read_class_entries(in));
    WZ_RETURN_ON_WARN(target->serialise(&in.stream(), nullptr, C_EmptyString, flags));
    return WZErrC_ok;
}

int WZObject::read_class(std::istream& in, WZObject*& created, int flags)
{
    return read_class(in, &created, nullptr, flags);
}

int WZObject::read_class(std::istream& in, int flags)
{
    return read_class(in, nullptr, this, flags);
}

int WZObject::read_class_entries(std::istream& in)
{
    WZLineReader reader(in, t_line);
    return read_class_entries(reader);
}

int WZObject::read_class_entries(WZLineReader& in)
{
    WZ_RETURN_ON_WARN(WZEntryList::read_block(m_readEntries, in));
    return WZErrC_ok;
}

int WZObject::object_to_string(std::string& text, int flags) const
{
    std::ostringstream out;
    WZ_RETURN_ON_WARN(write_class(out, flags));
    text = out.str();
    return WZErrC_ok;
}

int WZObject::object_from_string(const std::string& text, WZObject*& created, int flags)
{
    // Read whole: a NUL in the text is dropped by the line reader, as the
    // writer drops it, and cuts nothing off.
    std::istringstream in(text);
    return read_class(in, created, flags);
}

int WZObject::object_from_string(const std::string& text, std::unique_ptr<WZObject>& created, int flags)
{
    std::istringstream in(text);
    return read_class(in, created, flags);
}

int WZObject::object_from_string(const std::string& text, int flags)
{
    std::istringstream in(text);
    return read_class(in, flags);
}

int WZObject::derived_assign(const WZObject& other, int flags)
{
    std::stringstream text;
    WZ_RETURN_ON_WARN(other.write_class(text, flags));
    WZ_RETURN_ON_WARN(read_class(text, flags));
    return WZErrC_ok;
}

bool WZObject::derived_compare(const WZObject& other, int flags) const
{
    std::ostringstream mine;
    std::ostringstream theirs;
    // Texts cut short by the same failing writer may be equal: an object
    // whose text cannot be written is never taken for the other.
    if (iswzwarn(write_class(mine, flags)) || iswzwarn(other.write_class(theirs, flags)))
        return false;
    return mine.str() == theirs.str();
}

int WZObject::selftest_serialisation(bool compare, int flags, std::ostream* log, WZObject* into)
{
    WZObjectIndexEntry* entry = m_classId >= 0 && m_classId < wzclassindex()->size()
                                    ? wzclassindex()->find_id(m_classId)
                                    : nullptr;
    if (entry == nullptr) {
        if (log != nullptr)
            *log << "Object not registered in class index.\n";
        return 0;
    }
    const std::string fileName = "wzclassST.txt";
    const std::string& name = entry->get_name();
    auto report = [](const WZErrDetails* details) {
        if (details != nullptr)
            details->dump(std::cerr, 0);
    };

    try {
        std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
        // Errors throw; a text a warning cut short fails the comparison.
        (void)write_class(file, flags);
    } catch (WZErrDetails&) {
        report(get_wzerror()->error_details());
        std::remove(fileName.c_str());
        return 0;
    }

    std::unique_ptr<WZObject> made;
    WZObject* read = into;
    try {
        std::ifstream file(fileName, std::ios::binary);
        // Errors throw; what a warning left unread fails the comparison.
        if (into != nullptr)
            (void)into->read_class(file, flags);
        else
            (void)read_class(file, made, flags);
        if (into == nullptr)
            read = made.get();
    } catch (WZErrDetails&) {
        report(get_wzerror()->error_details());
        std::remove(fileName.c_str());
        return 0;
    }
    std::remove(fileName.c_str());

    const std::unique_ptr<WZObject> clone(clone_class());
    std::string original;
    (void)object_to_string(original, flags); // a text cut short is compared as it is
    if (log != nullptr) {
        *log << "Original Object " << name << "\n" << original;
        if (read != nullptr) {
            std::string text;
            (void)read->object_to_string(text, flags); // for the log, as far as it goes
            *log << "Read Object " << name << "\n" << text;
        }
        if (clone != nullptr) {
            std::string text;
            (void)clone->object_to_string(text, flags); // for the log, as far as it goes
            *log << "Cloned Object " << name << "\n" << text;
        }
    }

    int ok = 1;
    if (compare) {
        auto check = [&](const WZObject* other, const char* what) {
            std::string text;
            if (other != nullptr) // a text that cannot be made differs from the original
                (void)other->object_to_string(text, flags);
            if (other == nullptr || text != original || !(*other == *this)) {
                ok = 0;
                if (log != nullptr)
                    *log << what << name << " failed equality test.\n";
            }
        };
        check(read, "Read object ");
        check(clone.get(), "Cloned object ");
    }
    return ok;
}

void WZObject::make_ctag(const std::string& prefix, const std::string& tag, std::string& ctag)
{
    if (prefix.empty()) {
        ctag = tag;
        return;
    }
    ctag.clear();
    ctag.reserve(prefix.size() + tag.size() + 1);
    ctag += prefix;
    ctag += C_PrefixSep;
    ctag += tag;
}

std::string WZObject::strip_prefix(const std::string& tag)
{
    const size_t sep = tag.rfind(C_PrefixSep);
    return sep == std::string::npos ? tag : tag.substr(sep + 1);
}

void WZObject::set_purge_unhandled(bool purge)
{
    G_PurgeUnhandled = purge;
}

// ---------------------------------------------------------------- members

namespace {

// Hands the entries that match, in list order, to take() and deletes each
// one taken; the others keep their order. With several, the list is rebuilt
// in one pass, so a block with many lines for one tag reads in linear time.
// A warning or worse from take() leaves that entry, and those after it, in
// the list; so does an exception. count is the number of entries handed over.
template <class Match, class Take>
int take_entries(WZPtrArray<WZSerialisationEntry>& entries, bool multiple, Match match, Take take, int& count)
{
    count = 0;
    int first = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (match(*entries[i])) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return WZErrC_ok;
    if (!multiple) {
        count = 1;
        const int result = take(*entries[first]);
        if (is_failure(result))
            return result;
        WZEntryList::erase_at(entries, first);
        return WZErrC_ok;
    }

    std::vector<WZSerialisationEntry*> rest;
    rest.reserve(static_cast<size_t>(entries.size() - first));
    while (entries.size() > first)
        rest.push_back(entries.extract(entries.size() - 1));
    std::reverse(rest.begin(), rest.end());
    size_t next = 0;
    struct PutBack
    {
        WZPtrArray<WZSerialisationEntry>& entries;
        std::vector<WZSerialisationEntry*>& rest;
        size_t& next;
        ~PutBack()
        {
            for (; next < rest.size(); ++next)
                entries.push_back(rest[next]);
        }
    } putBack{entries, rest, next};
    for (; next < rest.size(); ++next) {
        WZSerialisationEntry* entry = rest[next];
        if (!match(*entry)) {
            entries.push_back(entry);
            continue;
        }
        ++count;
        const int result = take(*entry);
        if (is_failure(result))
            return result;
        WZEntryList::recycle_entry(entry);
    }
    return WZErrC_ok;
}

// Whether a field's tag, as it lies, is what make_ctag makes of prefix and
// tag (bare: whether its part after the last separator is tag).
inline bool tag_is(const WZEntryList::Field& field, const std::string& prefix, std::string_view tag, bool bare)
{
    const char* text = field.tag;
    size_t size = field.tagSize;
    if (bare) {
        for (size_t i = size; i > 0; --i)
            if (text[i - 1] == WZObject::C_PrefixSep) {
                text += i;
                size -= i;
                break;
            }
    } else if (!prefix.empty()) {
        const size_t p = prefix.size();
        if (size != p + 1 + tag.size() || text[p] != WZObject::C_PrefixSep
            || !WZEntryList::same_bytes(prefix.data(), text, p))
            return false;
        text += p + 1;
        size -= p + 1;
    }
    return size == tag.size() && WZEntryList::same_bytes(tag.data(), text, size);
}

// Hands the field items of the slot whose tag matches, in order, to take()
// (the first one only unless multiple) and removes each one taken; the
// others keep their order, lines in place staying in place. Several items
// are all found first and their number handed to expect(), so that the
// member makes room for them at once. A warning or worse from take() leaves
// that item, and those after it; so does an exception. count is the number
// of items handed over.
template <class Take, class Expect>
int take_fields(WZEntryList::Slot& slot, const std::string& prefix, std::string_view tag, bool bare, bool multiple,
                Take take, Expect expect, int& count)
{
    count = 0;
    WZEntryList::Fields fields(slot);
    WZEntryList::Field field;
    const auto matches = [&](int i) {
        fields.get(i, field);
        return field.type == WZSerialisationEntry::E_TaggedField && tag_is(field, prefix, tag, bare);
    };
    // A value that reads an object of its own reads that block into the
    // thread's lines, making the lines held here entries first (at the same
    // indexes).
    const auto take_one = [&]() {
        ++count;
        const WZEntryList::Slot before = slot;
        const int result = take(field);
        if (slot != before)
            fields = WZEntryList::Fields(slot);
        return result;
    };
    if (!multiple) {
        for (int i = 0; i < fields.count(); ++i) {
            if (!matches(i))
                continue;
            const int result = take_one();
            if (!is_failure(result))
                WZEntryList::take_fields(slot, &i, 1);
            return result;
        }
        return WZErrC_ok;
    }
    WZEntryList::Indexes found;
    for (int i = 0; i < fields.count(); ++i)
        if (matches(i))
            found.add(i);
    const size_t n = found.size();
    int* indexes = found.data();
    if (n > 0)
        expect(n);
    int result = WZErrC_ok;
    size_t taken = 0;
    for (; taken < n; ++taken) {
        fields.get(indexes[taken], field);
        result = take_one();
        if (is_failure(result))
            break;
    }
    WZEntryList::take_fields(slot, indexes, taken);
    return result;
}

// A take_fields for a member of one item, or one that makes no room.
const auto C_NoRoom = [](size_t) {};

} // namespace

int WZObject::serialise_string(std::istream* in, std::ostream* out, const std::string& prefix, const std::string& tag,
                               std::string& value, bool skipEmpty)
{
    if (in != nullptr) {
        if (skipEmpty)
            value.clear();
        int count = 0;
        take_fields(
            m_readEntries, prefix, tag, false, false,
            [&](const WZEntryList::Field& field) {
                value.assign(field.value, field.valueSize);
                return WZErrC_ok;
            },
            C_NoRoom, count);
        return WZErrC_okEndOfFile;
    }
    if (out != nullptr) {
        if (skipEmpty && value.empty())
            return WZErrC_ok;
        std::string ctag;
        make_ctag(prefix, tag, ctag);
        WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(ctag, value, *out));
        return WZErrC_ok;
    }
    return WZErrC_ok;
}

int WZObject::serialise_value(std::istream* in, std::ostream* out, const std::string& prefix, std::string_view tag,
                              WZSrl& adaptor, bool bareTagFallback)
{
    if (in != nullptr) {
        WZ_RETURN_ON_WARN(adaptor.start_read());
        adaptor.set_to_default();
        const bool multiple = adaptor.handle_multiple();
        // Each value is read where it lies.
        auto read = [&](const WZEntryList::Field& field) { return adaptor.read_text(field.value, field.valueSize); };
        auto expect = [&](size_t n) { adaptor.expect(n); };
        int count = 0;
        WZ_RETURN_ON_WARN(take_fields(m_readEntries, prefix, tag, false, multiple, read, expect, count));
        if (count == 0 && !multiple) {
            if (!bareTagFallback)
                return WZErrC_okEndOfFile;
            WZ_RETURN_ON_WARN(take_fields(m_readEntries, prefix, tag, true, false, read, C_NoRoom, count));
        }
        return WZErrC_ok;
    }
    if (out != nullptr) {
        std::string ctag;
        make_ctag(prefix, std::string(tag), ctag);
        std::string text;
        for (int index = 0; index < adaptor.get_nentries(); ++index) {
            if (adaptor.is_default())
                continue;
            WZ_RETURN_ON_WARN(adaptor.write_text(text, index));
            // The field line escapes the text once, and the reader undoes
            // exactly that: escaping it here as well doubled every backslash
            // at every save. (Text written so far with the second escape
            // reads as before.)
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(ctag, text, *out));
        }
    }
    return WZErrC_ok;
}

int WZObject::serialise_object(std::istream* in, std::ostream* out, const std::string& prefix, const std::string& tag,
                               WZSrl& adaptor)
{
    std::string ctag;
    make_ctag(prefix, tag, ctag);
    if (in != nullptr) {
        WZ_RETURN_ON_WARN(adaptor.start_read());
        const bool multiple = adaptor.handle_multiple();
        int count = 0;
        WZ_RETURN_ON_WARN(take_entries(
            entries_of(m_readEntries), multiple,
            [&](const WZSerialisationEntry& e) {
                return e.m_entryType == WZSerialisationEntry::E_TaggedClass && e.m_tag == ctag;
            },
            [&](WZSerialisationEntry& e) {
                std::istringstream block(e.m_value);
                return adaptor.read(block);
            },
            count));
        return (count == 0 && !multiple) ? WZErrC_okEndOfFile : WZErrC_ok;
    }
    if (out != nullptr) {
        if (adaptor.is_default())
            return WZErrC_ok;
        for (int index = 0; index < adaptor.get_nentries(); ++index) {
            WZSerialisationEntry::put_member_line(ctag, *out);
            WZ_RETURN_ON_WARN(adaptor.write(*out, index));
        }
    }
    return WZErrC_ok;
}

// Every entry with the compound tag, whatever its kind, in list order.
#define WZ_TAGGED_ANY [&](const WZSerialisationEntry& e) { return e.m_tag == ctag; }

int WZObject::serialise_string_vector(std::istream* in, std::ostream* out, const std::string& prefix,
                                      const std::string& tag, std::vector<std::string>& values)
{
    std::string ctag;
    make_ctag(prefix, tag, ctag);
    if (in != nullptr) {
        values.clear();
        int count = 0;
        take_entries(
            entries_of(m_readEntries), true, WZ_TAGGED_ANY,
            [&](WZSerialisationEntry& e) {
                values.push_back(std::move(e.m_value));
                return WZErrC_ok;
            },
            count);
        return WZErrC_ok;
    }
    if (out != nullptr) {
        for (const std::string& value : values) {
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(ctag, value, *out));
        }
    }
    return WZErrC_ok;
}

int WZObject::serialise_string_array(std::istream* in, std::ostream* out, const std::string& prefix,
                                     const std::string& tag, WZPtrArray<std::string>& values)
{
    std::string ctag;
    make_ctag(prefix, tag, ctag);
    if (in != nullptr) {
        values.clear();
        int count = 0;
        take_entries(
            entries_of(m_readEntries), true, WZ_TAGGED_ANY,
            [&](WZSerialisationEntry& e) {
                values.push_back(new std::string(std::move(e.m_value)));
                return WZErrC_ok;
            },
            count);
        return WZErrC_ok;
    }
    if (out != nullptr) {
        for (const std::string* value : values) {
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(ctag, value ? *value : C_EmptyString, *out));
        }
    }
    return WZErrC_ok;
}

int WZObject::serialise_data(std::istream* in, std::ostream* out, WZPtrArray<std::string>& lines)
{
    if (in != nullptr) {
        lines.clear();
        int count = 0;
        take_entries(
            entries_of(m_readEntries), true,
            [](const WZSerialisationEntry& e) { return e.m_entryType == WZSerialisationEntry::E_RawData; },
            [&](WZSerialisationEntry& e) {
                lines.push_back(new std::string(std::move(e.m_value)));
                return WZErrC_ok;
            },
            count);
        return WZErrC_ok;
    }
    if (out != nullptr) {
        for (const std::string* line : lines) {
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_raw_data(line ? *line : C_EmptyString, *out));
        }
    }
    return WZErrC_ok;
}

int WZObject::serialise_string_maparray(std::istream* in, std::ostream* out, const std::string& prefix,
                                        const std::string& tag, WZPtrArrayIndex<std::string, std::string>& map,
                                        bool replace)
{
    std::string ctag;
    make_ctag(prefix, tag, ctag);
    if (in != nullptr) {
        map.clear();
        int count = 0;
        WZ_RETURN_ON_WARN(take_entries(
            entries_of(m_readEntries), true, WZ_TAGGED_ANY,
            [&](WZSerialisationEntry& e) {
                const std::string& value = e.m_value;
                std::string key;
                const int sep = wz_read_to(value, key, WZSerialisationEntry::C_TagSeparator, 0);
                // A value without '=' is refused by reading past its end.
                std::string text;
                wz_read_to(value, text, '\0', sep + 1);
                if (sep >= static_cast<int>(value.size()))
                    return wz_failed_value(WZErrC_StringBounds);
                if (replace && map.contains(key))
                    map.remove_value(key);
                map.add(new std::string(text), key);
                return WZErrC_ok;
            },
            count));
        return WZErrC_ok;
    }
    if (out != nullptr) {
        for (int index = 0; index < map.size(); ++index) {
            const std::string* value = map[index];
            std::string line = map.tag(index);
            line += WZSerialisationEntry::C_TagSeparator;
            if (value != nullptr)
                line += *value;
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_field(ctag, line, *out));
        }
    }
    return WZErrC_ok;
}

#undef WZ_TAGGED_ANY

// ---------------------------------------------------------------- kept entries

int WZObject::get_nserentries() const
{
    return entries_of(m_readEntries).size();
}

WZSerialisationEntry* WZObject::get_serentry(int index) const
{
    WZPtrArray<WZSerialisationEntry>& entries = entries_of(m_readEntries);
    if (index < 0 || index >= entries.size())
        return nullptr;
    return entries[index];
}

void WZObject::remove_serentry(int index)
{
    WZPtrArray<WZSerialisationEntry>& entries = entries_of(m_readEntries);
    if (index >= 0 && index < entries.size())
        WZEntryList::erase_at(entries, index);
    else
        entries.remove(index); // raises the bounds error
}

std::string WZObject::repeated_field(int flags) const
{
    if (entries_of(m_readEntries).empty())
        return C_EmptyString;
    const WZObjectIndexEntry* entry = m_classId >= 0 && m_classId < wzclassindex()->size()
                                          ? wzclassindex()->find_id(m_classId)
                                          : nullptr;
    if (entry == nullptr)
        return C_EmptyString;
    // Only the class's serialise knows which tags its members read: a new
    // object of the class reads the kept entries alone, and an entry it
    // does not keep again is one a member took.
    std::ostringstream text;
    text << WZSerialisationEntry::C_ClassStart << entry->get_name() << '\n';
    (void)write_unhandled_data(m_classId, text); // into memory: nothing to fail
    text << WZSerialisationEntry::C_ClassEnd << '\n';
    std::istringstream in(text.str());
    const WZErrDetails* pending = get_wzerror()->error_details();
    std::unique_ptr<WZObject> probe;
    int result = WZErrC_ok;
    try {
        result = read_class(in, probe, flags);
    } catch (WZErrDetails&) {
        result = WZErrC_FileInvalid;
    }
    if (get_wzerror()->error_details() != pending)
        get_wzerror()->clear_last_error();
    // Kept entries keep their order; the first one the probe lacks was taken.
    int kept = 0;
    const int probeKept = probe && !is_failure(result) ? probe->get_nserentries() : 0;
    for (const WZSerialisationEntry* original : entries_of(m_readEntries)) {
        if (original == nullptr)
            continue;
        const WZSerialisationEntry* again = kept < probeKept ? probe->get_serentry(kept) : nullptr;
        if (again != nullptr && again->get_entrytype() == original->get_entrytype()
            && again->get_tag() == original->get_tag()) {
            ++kept;
            continue;
        }
        // A member failed on it, or took it: the field is held twice.
        if (original->get_entrytype() != WZSerialisationEntry::E_RawData || !is_failure(result))
            return original->get_tag().empty() ? std::string(1, '?') : original->get_tag();
    }
    return C_EmptyString;
}

void WZObject::clear_unhandled_data()
{
    WZEntryList::reset(m_readEntries);
}

int WZObject::write_unhandled_data(int, std::ostream& out) const
{
    for (const WZSerialisationEntry* entry : entries_of(m_readEntries)) {
        if (entry == nullptr)
            continue;
        WZ_RETURN_ON_WARN(entry->write_entry(out));
    }
    return WZErrC_ok;
}

int WZObject::save_unhandled_line(const std::string& line, std::istream& in)
{
    auto append_raw = [this](const std::string& text) {
        WZSerialisationEntry* entry = new WZSerialisationEntry();
        entry->set_value(text);
        WZEntryList::entries(m_readEntries).push_back(entry);
    };
    append_raw(line);
    if (line.empty() || line[0] != WZSerialisationEntry::C_MarkIncludedClass)
        return WZErrC_ok;
    std::string next;
    WZSerialisationEntry::read_block_lines(in, next, append_raw);
    return WZErrC_ok;
}
