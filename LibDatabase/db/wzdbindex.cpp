#include "LibDatabase/db/wzdbindex.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbcreate.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"
#include "LibObject/object/wzsrl.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

const std::string WZDBIndex::C_TransactionStart = "T:";
const std::string WZDBIndex::C_IndexStart = "I:";
const int WZDBIndex::C_MaxTransactionId = 1 << 24;

namespace {
const std::string C_ClassName = "WZDBIndex";
WZObjectPreReg s_register(C_ClassName, &WZDBIndex::create_wzobject);

std::string loc(int line)
{
    return wzlocation(__FILE__, line);
}

int pass(int line)
{
    wzsysinfo_append(loc(line), "");
    return wzerrorvalue();
}
} // namespace

WZDBIndex::WZDBIndex() : m_transaction(true)
{
    set_defaults(false);
}

WZDBIndex::WZDBIndex(const WZDBIndex& other) : WZObject(other), m_transaction(true)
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
    return *this;
}

bool WZDBIndex::operator==(const WZDBIndex& other) const
{
    if (!WZObject::operator==(other) || m_fileName != other.m_fileName || size() != other.size()
        || m_lastSave != other.m_lastSave)
        return false;
    for (int i = 0; i < size(); ++i) {
        const WZDBTransaction* a = m_transaction[i];
        const WZDBTransaction* b = other.m_transaction[i];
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
    m_lastSave = -1;
    m_appFileVersion = 0;
    register_wzobject();
}

int WZDBIndex::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBIndex>(out, source, "WZDBIndex");
}

void WZDBIndex::register_wzobject()
{
    register_objectname(C_ClassName, &WZDBIndex::create_wzobject);
}

int WZDBIndex::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    return wzdb_serialise_steps(__FILE__, __LINE__, [&] {
        const int ret = serialise_value(in, out, prefix, "lastSave", WZSrlValue<int>(m_lastSave));
        return iswzwarn(ret) ? ret : WZObject::serialise(in, out, "WZObject", flags);
    });
}

int WZDBIndex::initialise(const std::string& fileName)
{
    m_fileName = fileName;
    return WZErrC_ok;
}

int WZDBIndex::reset()
{
    m_transaction.clear();
    m_lastSave = -1;
    return WZErrC_ok;
}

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

int WZDBIndex::undo_position() const
{
    // A done step without an operation name holds changes that no named
    // operation recorded; it is never undone, and undo does not reach past it.
    for (int i = size() - 1; i >= 0; --i)
        if (m_transaction[i] != nullptr && m_transaction[i]->get_status() == WZDBTransaction::E_Done)
            return m_transaction[i]->get_operation().empty() ? -1 : i;
    return -1;
}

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

int WZDBIndex::add_transaction(const std::string& operation, std::string& tag, int appFileVersion)
{
    m_appFileVersion = appFileVersion;
    WZDBTransaction* transaction = new WZDBTransaction(size(), operation);
    m_transaction.push_back(transaction);
    tag = transaction->write_tag();
    try {
        if (iswzwarn(write_transaction(*transaction)))
            return pass(__LINE__);
        for (int i = 0; i < size(); ++i) {
            WZDBTransaction* undone = m_transaction[i];
            if (undone == nullptr || undone->get_status() != WZDBTransaction::E_Undone)
                continue;
            undone->set_status(WZDBTransaction::E_Discarded);
            if (iswzwarn(write_transaction(*undone)))
                return pass(__LINE__);
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDBIndex::undo()
{
    const int i = undo_position();
    if (i < 0)
        return WZErrC_ok;
    m_transaction[i]->set_status(WZDBTransaction::E_Undone);
    if (iswzwarn(write_transaction(*m_transaction[i])))
        return pass(__LINE__);
    return WZErrC_ok;
}

int WZDBIndex::redo()
{
    const int i = redo_position();
    if (i < 0)
        return WZErrC_ok;
    m_transaction[i]->set_status(WZDBTransaction::E_Done);
    if (iswzwarn(write_transaction(*m_transaction[i])))
        return pass(__LINE__);
    return WZErrC_ok;
}

int WZDBIndex::mark_save()
{
    m_lastSave = size();
    if (iswzwarn(write_index()))
        return pass(__LINE__);
    return WZErrC_ok;
}

int WZDBIndex::append_entry(const std::string& tag, const WZObject& object, bool createFolder)
{
    if (m_fileName.empty())
        return WZErrC_ok;
    try {
        if (createFolder && iswzwarn(wz_create_dir(wz_dirname(m_fileName), true)))
            return pass(__LINE__);
        std::ofstream out(m_fileName, std::ios::out | std::ios::app | std::ios::binary);
        if (!out.is_open())
            return wzerror(WZErrC_FileCreate, loc(__LINE__), "Could not create the file %s", m_fileName.c_str());
        // The entry is made whole in memory and appended in one write, so a
        // failure part-way leaves at most one incomplete entry at the end.
        std::ostringstream entry;
        if (iswzwarn(WZSerialisationEntry::write_tagged_class(tag, object, entry, m_appFileVersion)))
            return pass(__LINE__);
        const std::string text = entry.str();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (out.fail())
            return wzerror(WZErrC_FileWrite, loc(__LINE__), "Failed write of %s", m_fileName.c_str());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDBIndex::write_transaction(const WZDBTransaction& transaction)
{
    return append_entry(C_TransactionStart, transaction, true);
}

int WZDBIndex::write_index()
{
    return append_entry(C_IndexStart, *this, false);
}

int WZDBIndex::load()
{
    if (m_fileName.empty() || !wz_file_exists(m_fileName))
        return WZErrC_ok;
    m_transaction.clear();
    m_lastSave = -1;
    std::ifstream in(m_fileName, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return wzerror(WZErrC_FileRead, loc(__LINE__), "Could not read the file %s", m_fileName.c_str());
    // Every transaction takes an entry of many bytes, so a file cannot hold
    // more transactions than it has bytes: a larger id (which would be
    // filled with placeholders up to it) comes from a damaged file.
    in.seekg(0, std::ios::end);
    const long long fileSize = static_cast<long long>(in.tellg());
    in.seekg(0, std::ios::beg);
    const long long idLimit = std::min<long long>(C_MaxTransactionId, std::max(fileSize, 0LL));
    try {
        if (iswzwarn(read_class_entries(in)))
            return pass(__LINE__);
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
            if (entry->get_entrytype() != WZSerialisationEntry::E_TaggedClass || (!isTransaction && !isIndex))
                continue;
            WZObject* created = nullptr;
            if (iswzwarn(object_from_string(entry->get_value(), created, m_appFileVersion))) {
                delete created;
                return pass(__LINE__);
            }
            std::unique_ptr<WZObject> object(created);
            if (isTransaction) {
                WZDBTransaction* transaction = dynamic_cast<WZDBTransaction*>(object.get());
                if (transaction == nullptr)
                    return wzerror(WZErrC_DynamicCast, loc(__LINE__), "Could not cast to a WZDBTransaction.");
                const int id = transaction->get_id();
                if (id < 0 || id > idLimit)
                    return wzwarning(WZErrC_FileLineInvalid, loc(__LINE__),
                                     "Corrupt undo index %s: transaction id %d is out of range.",
                                     m_fileName.c_str(), id);
                while (id > size())
                    m_transaction.push_back(new WZDBTransaction(size(), ""));
                if (id == size()) {
                    m_transaction.push_back(transaction);
                    object.release();
                } else {
                    *m_transaction[id] = *transaction;
                }
            } else {
                const WZDBIndex* index = dynamic_cast<const WZDBIndex*>(object.get());
                if (index == nullptr)
                    return wzerror(WZErrC_DynamicCast, loc(__LINE__), "Could not cast to a WZDBIndex.");
                m_lastSave = index->m_lastSave;
            }
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

void WZDBIndex::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBIndex", os, indent);
    d.add_entry("m_fileName", m_fileName);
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
