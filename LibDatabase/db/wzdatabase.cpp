#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <unordered_set>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

// ---------------------------------------------------------------- codes

// The engine's codes, registered in this order after the core library's;
// the edit-lock codes follow the database's.
int WZDatabase::WZErrC_NotADatabase =
    get_wzerror()->allocate_code("WZErrC_NotADatabase", "The specified file is not a WZDatabase file.");
int WZDatabase::WZErrC_InvalidDatabaseVersion =
    get_wzerror()->allocate_code("WZErrC_InvalidDatabaseVersion", "The database file version is not recognised.");
int WZDatabase::WZErrC_NewerAppVersion = get_wzerror()->allocate_code(
    "WZErrC_NewerAppVersion", "The database file was written with a newer version of the app.");
int WZDatabase::WZErrC_ObjectIdNotFound = get_wzerror()->allocate_code(
    "WZErrC_ObjectIdNotFound", "Could not find the specified object ID in the database.");
int WZDatabase::WZErrC_CorruptDatabase =
    get_wzerror()->allocate_code("WZErrC_CorruptDatabase", "Corrupt database file.");
int WZDatabase::WZErrC_CorruptPartial =
    get_wzerror()->allocate_code("WZErrC_CorruptPartial", "Corrupt database session file.");
int WZDatabase::WZErrC_Intermediate =
    get_wzerror()->allocate_code("WZErrC_Intermediate", "Some files still remain from last session.");
int WZDatabase::WZErrC_DatabaseNotLoaded =
    get_wzerror()->allocate_code("WZErrC_DatabaseNotLoaded", "No database file loaded.");
int WZDatabase::WZErrC_DatabaseReadOnly =
    get_wzerror()->allocate_code("WZErrC_DatabaseReadOnly", "Database opened read-only.");
int WZDatabase::WZErrC_DatabaseAlreadyLoaded =
    get_wzerror()->allocate_code("WZErrC_DatabaseAlreadyLoaded", "Database file already loaded.");
int WZDatabase::WZErrC_WrongAppType =
    get_wzerror()->allocate_code("WZErrC_WrongAppType", "Database file for different application type.");
int WZDatabase::WZErrC_InvalidObjectSpec = get_wzerror()->allocate_code(
    "WZErrC_InvalidObjectSpec", "Cannot use that object spec with this type of object.");
int WZDatabase::WZErrC_UnfilledVariables =
    get_wzerror()->allocate_code("WZErrC_UnfilledVariables", "Not all variables have been filled in.");
int WZDatabase::WZErrC_ExtraVariables =
    get_wzerror()->allocate_code("WZErrC_ExtraVariables", "This object has extra un-needed variables.");
int WZDatabase::WZErrC_InvalidChild =
    get_wzerror()->allocate_code("WZErrC_InvalidChild", "This object type cannot have a child of that type.");
int WZLockable::WZErrC_ObjectNotLocked =
    get_wzerror()->allocate_code("WZErrC_ObjectNotLocked", "Attempting to edit a record that is not locked.");
int WZLockable::WZErrC_ObjectLocked =
    get_wzerror()->allocate_code("WZErrC_ObjectLocked", "The specified record is locked elsewhere.");

// ---------------------------------------------------------------- constants

namespace {
const std::string C_WZEmptyString;
}

const std::string WZDatabase::C_DlmtDBIdentifier = "WZDatabase:7685";
const std::string WZDatabase::C_DlmtVersion = "Version";
const std::string WZDatabase::C_DlmtTransaction = "Transaction";
const std::string WZDatabase::C_ObjectStart = "O:";
const std::string WZDatabase::C_IdMgr = "IM";
const std::string WZDatabase::C_DatabaseService = "Database";
const std::string WZDatabase::C_DatabasePartDirParam = "PartDir";
const std::string WZDatabase::C_DatabasePartDirLabel = "Temporary File Location";
const std::string WZDatabase::C_DatabaseTag = "DB";
const std::string WZDatabase::C_DatabaseAllTag = "DB:";

namespace {
const std::string C_PartialExtension = ".bpu";
const std::string C_BaseExtension = ".wzdbbase";
const std::string C_IndexExtension = ".wzdbindex";
const std::string C_NewExtension = ".new";
const std::string C_OldExtension = ".old";
// Journal lines this build adds: the end of every chunk (a chunk without it
// was cut short by a kill and never completed) and the identity of the undo
// base that the journal's transactions start from.
const std::string C_DlmtChunkEnd = "End";
const std::string C_DlmtUndoBase = "UndoBase";
const std::string C_ChunkEndLine = "!" + C_DlmtChunkEnd + "!\n";
// The last line of a saved document: the undo index's history token and how
// many of its transactions the document holds.
const std::string C_DlmtJournalMark = "JournalMark";
} // namespace

const std::string WZDatabase::C_SpecTag = "OS";
const std::string WZDatabase::C_DefaultSpecName = "Default";
const std::string WZDatabase::C_TopLevelSpecName = "TopLevel";
const std::string WZDatabase::C_DefaultChildName = "Object";
const std::string WZDatabase::C_QueryTag = "QU";
const std::string WZDatabase::C_NoteTag = "NO";
const std::string WZDatabase::C_SystemReference = "SYSTEM";
const std::string WZDatabase::C_LastKnownGood = ".lkg";

namespace {
const std::string C_CloudLog = "cloud";

// The system-value keys of the database settings (shared with the database
// manager, which names them C_AutoSave and C_Backups).
const std::string C_AutoSaveKey = "AutoSave";
const std::string C_BackupsKey = "Backups";

// Records which document the scratch files of a file name belong to.
const std::string C_OwnerExtension = ".owner";
// Where scratch files of another document of the same file name are put.
const std::string C_AsideFolder = "aside";

const long C_BackupInterval = 7200;
const long C_TombstoneKeep = 7L * 86400L;
// The identifier line is short; a longer first line is not a database.
const size_t C_MaxIdentifierLine = 256;

std::string loc(int line)
{
    return wzlocation(__FILE__, line);
}

// A warning or worse from a step: append this location and pass it on.
#define WZDB_PASS(expr)                                                                                              \
    do {                                                                                                             \
        const int wzdbRet_ = (expr);                                                                                 \
        if (iswzwarn(wzdbRet_)) {                                                                                    \
            wzsysinfo_append(loc(__LINE__), "");                                                                     \
            return wzerrorvalue();                                                                                   \
        }                                                                                                            \
    } while (0)

// Takes an id out of the ids a walk over children is in when the walk
// leaves it.
struct LeaveWalk
{
    std::unordered_set<int>& ids;
    int id;
    ~LeaveWalk() { ids.erase(id); }
};

// An object operation under way. The operations it runs inside itself (the
// delete of a merge, the delete that cancels a creation, the add of a
// replace) are part of it: only the outermost one starts an operation.
struct OperationScope
{
    explicit OperationScope(int& depth) : depth(depth) { ++depth; }
    ~OperationScope() { --depth; }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    bool outermost() const { return depth == 1; }
    int& depth;
};

// Runs a step, turning a thrown error record into its value.
template <class F>
int catch_value(F step)
{
    try {
        return step();
    } catch (WZErrDetails&) {
        return wzerrorvalue();
    }
}

std::string absolute_path(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// True when anything is at the path, readable or not: wz_file_exists tells
// only whether a file can be read, and a document that cannot be read is
// not a missing one to be made anew.
bool path_taken(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The text of a scratch owner file; empty when there is none.
std::string recorded_owner(const std::string& ownerFile)
{
    QFile owner(QString::fromStdString(ownerFile));
    if (!owner.open(QIODevice::ReadOnly))
        return std::string();
    return owner.read(65536).toStdString();
}

// A name in the aside folder that no file set aside before has: that file
// may be the only copy of some work.
std::string free_aside_name(const std::string& asideDir, const std::string& fileName)
{
    std::string to = asideDir + "/" + fileName;
    for (int n = 1; path_taken(to); ++n)
        to = asideDir + "/" + fileName + "." + std::to_string(n);
    return to;
}

// The first file an interrupted save left beside the document (D.new, then
// D.old), whatever it is, a link included; empty when there is none.
std::string first_leftover(const std::string& doc)
{
    for (const std::string& file : {doc + C_NewExtension, doc + C_OldExtension})
        if (path_taken(file))
            return file;
    return std::string();
}

// True when both names lead to the same file: D.old made by a save's hard
// link while D was not yet replaced holds nothing D does not.
bool same_file(const std::string& one, const std::string& two)
{
    struct stat a {}, b {};
    return ::lstat(one.c_str(), &a) == 0 && ::lstat(two.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

// The identity under which a journal names its undo base: the first
// transaction the base does not hold, the size and a hash (FNV-1a) of the
// base's bytes; empty when the file cannot be read.
std::string base_identity(const std::string& path, int floor)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return std::string();
    unsigned long long hash = 14695981039346656037ULL;
    unsigned long long size = 0;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        const std::streamsize n = file.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ULL;
        }
        size += static_cast<unsigned long long>(n);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d:%llu:%016llx", floor, size, hash);
    return text;
}

// The undo floor a base identity records; -1 when the text is none.
int identity_floor(const std::string& identity)
{
    const size_t colon = identity.find(':');
    if (colon == 0 || colon == std::string::npos)
        return -1;
    const int floor = wz_string_to_int(identity.substr(0, colon), -1);
    return floor >= 0 ? floor : -1;
}

// Flushes a folder's entries (a rename into it) to the disk.
bool sync_dir(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// True when the record just read ended at its closing line, not at the end
// of the input: a read that ended at the end is accepted only when the last
// line of the input is that closing line.
bool block_was_closed(std::istream& is)
{
    if (!is.eof())
        return true;
    is.clear();
    is.seekg(0, std::ios::end);
    const std::streamoff size = is.tellg();
    if (size <= 0)
        return false;
    const std::streamoff back = std::min<std::streamoff>(size, 4);
    is.seekg(size - back);
    std::string tail(static_cast<size_t>(back), '\0');
    is.read(&tail[0], back);
    while (!tail.empty() && (tail.back() == '\r' || tail.back() == '\n'))
        tail.pop_back();
    is.setstate(std::ios::eofbit);
    const size_t lineStart = tail.find_last_of('\n');
    return !tail.empty() && tail[lineStart == std::string::npos ? 0 : lineStart + 1] == '}'
        && (lineStart != std::string::npos || size <= back);
}

// True when a record held its id field more than once: the second one is
// left among the record's kept entries, to be written after the fields and
// read back in the first one's place.
bool repeats_id_field(const WZObject& object)
{
    for (int i = 0; i < object.get_nserentries(); ++i) {
        const WZSerialisationEntry* entry = object.get_serentry(i);
        if (entry->get_entrytype() == WZSerialisationEntry::E_TaggedField
            && WZObject::strip_prefix(entry->get_tag()) == "I")
            return true;
    }
    return false;
}

// Passes over a member block that is not read: the lines up to the one that
// closes it, as a member block's extent is counted.
int skip_block(std::istream& is)
{
    std::string line;
    int opened = 0;
    int balance = 0;
    while (WZSerialisationEntry::read_line(is, line)) {
        if (!line.empty() && line[0] == WZSerialisationEntry::C_ClassStart) {
            ++opened;
            ++balance;
        } else if (!line.empty() && line[0] == WZSerialisationEntry::C_ClassEnd) {
            --balance;
        }
        if (opened > 0 && balance == 0)
            return WZErrC_ok;
    }
    return wzerror(WZErrC_FileTooShort, loc(__LINE__), "Could not find the end of the class marker.");
}

} // namespace

static WZObjectPreReg s_preRegWZDatabase("WZDatabase", &WZDatabase::create_wzobject);

// ---------------------------------------------------------------- data

namespace {

// The owning object index: the list in index order and the map from id.
// Adding under an id already present replaces (and deletes) that object in
// its place. Ids are handed out densely, so the map is a table indexed by id
// for ids up to about twice the number of objects, and a hash map for the
// rare larger ones (a file may carry any id).
class WZDBObjectIndex
{
public:
    ~WZDBObjectIndex() { clear(); }
    int size() const { return static_cast<int>(m_list.size()); }
    WZDBObject* operator[](int index) const { return m_list[static_cast<size_t>(index)]; }
    WZDBObject* find_value(int id) const
    {
        // An id kept in the map before the table grew past it is found
        // there: the table's slot for it stays empty.
        if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)])
            return m_table[static_cast<size_t>(id)];
        auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : it->second;
    }
    void add(WZDBObject* object, int id)
    {
        WZDBObject** slot = find_slot(id);
        if (slot == nullptr) {
            m_list.push_back(object);
            store(id, object);
            return;
        }
        if (*slot == object)
            return;
        for (WZDBObject*& entry : m_list)
            if (entry == *slot) {
                delete entry;
                entry = object;
            }
        *slot = object;
    }
    void clear()
    {
        m_map.clear();
        std::vector<WZDBObject*>().swap(m_table);
        for (WZDBObject* object : m_list)
            delete object;
        std::vector<WZDBObject*>().swap(m_list);
    }
    // Takes the object of an id out of the index without deleting it; null
    // when the id is not indexed.
    WZDBObject* extract_value(int id)
    {
        WZDBObject** slot = find_slot(id);
        if (slot == nullptr)
            return nullptr;
        WZDBObject* object = *slot;
        if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)] == object)
            m_table[static_cast<size_t>(id)] = nullptr;
        else
            m_map.erase(id);
        m_list.erase(std::find(m_list.begin(), m_list.end(), object));
        return object;
    }
    // Removes and deletes the object of an id; false when not indexed.
    bool remove_value(int id)
    {
        WZDBObject* object = extract_value(id);
        delete object;
        return object != nullptr;
    }

private:
    WZDBObject** find_slot(int id)
    {
        if (id >= 0 && static_cast<size_t>(id) < m_table.size() && m_table[static_cast<size_t>(id)])
            return &m_table[static_cast<size_t>(id)];
        auto it = m_map.find(id);
        return it == m_map.end() ? nullptr : &it->second;
    }
    void store(int id, WZDBObject* object)
    {
        const size_t limit = 2 * m_list.size() + 1024;
        if (id >= 0 && static_cast<size_t>(id) < limit) {
            if (static_cast<size_t>(id) >= m_table.size())
                m_table.resize(std::max(static_cast<size_t>(id) + 1, std::min(limit, 2 * m_table.size())), nullptr);
            m_table[static_cast<size_t>(id)] = object;
        } else {
            m_map.emplace(id, object);
        }
    }

    std::vector<WZDBObject*> m_list;
    std::vector<WZDBObject*> m_table;
    std::unordered_map<int, WZDBObject*> m_map;
};

} // namespace

struct WZDatabase::Impl
{
    // Every object but the database object, in index order, owned, with the
    // map from id to object.
    WZDBObjectIndex m_object;
    WZDBContainer<WZObjectSpec> m_objectSpec{WZDatabase::C_SpecTag};
    WZDBContainer<WZQuery> m_query{WZDatabase::C_QueryTag};
    WZDBContainer<WZDBNote> m_note{WZDatabase::C_NoteTag};
    int m_uniqueId = 1;
    long m_lastFullWrite = 0;
    long m_lastPartialWrite = 0;
    bool m_firstPartialWrite = true;
    // How many object operations are under way (see OperationScope).
    int m_operationDepth = 0;
    long m_lastStructureChange = 0;
    std::string m_completeFile;
    std::string m_partialFile;
    std::string m_baseFile;
    std::string m_indexFile;
    bool m_readOnly = false;
    bool m_isLoaded = false;
    bool m_isResolved = false;
    int m_backupCount = 5;
    // Set when a record of an older layout carried the backup count.
    bool m_backupCountRead = false;
    WZDate m_lastBackup = WZDate(WZDate::E_Zero);
    bool m_autosave = true;
    std::string m_appType;
    int m_loadID = 0;
    int m_databaseFileVersion = 0;
    std::string m_comment;
    int m_appFileVersion = 0;
    int m_featureCount = 0;
    std::string m_appRelease;
    WZDBIndex m_dbIndex;
    WZDBChecker m_checker;
    // The external copies are not built yet; an "External" block in a record stays with the database as a kept entry.
    WZDate m_writeTime = WZDate(WZDate::E_Blank);
    std::string m_writeHost;
    WZDate m_latestWrite;
    int m_syncState = 0;
    std::string m_noteURL;
    bool m_pauseBackground = false;
    // A note was made active and may not have been taken over yet.
    bool m_noteActivated = false;
    std::unordered_set<int> m_extracting;
    // The ids being cloned: a loop of parents is followed once.
    std::unordered_set<int> m_cloning;
    // The identity of m_baseFile as the journal names it; empty while none.
    std::string m_baseIdentity;
    // What the last journal read found: which transaction ids (of those the
    // undo index holds) have their chunk, and the undo base named last.
    std::vector<bool> m_journalIds;
    std::string m_journalBase;
    // Transactions the journal holds beyond the undo index's end, in order.
    std::vector<std::pair<int, std::string>> m_journalExtra;
    // The journal mark of the document last read whole; empty when none.
    std::string m_savedMark;
    bool m_scratch = false;
};

// ---------------------------------------------------------------- life cycle

WZDatabase::WZDatabase(const std::string& appType) : WZDBObject(), impl(new Impl)
{
    set_defaults(true);
    set_filename("");
    impl->m_appType = appType;
}

WZDatabase::WZDatabase(const WZDatabase& other) : WZDBObject(other), impl(new Impl)
{
    set_defaults(true);
    *this = other;
}

WZDatabase::~WZDatabase()
{
    impl->m_objectSpec.clear();
    impl->m_query.clear();
    impl->m_note.clear();
    // Only the database's own containers: a derived class's containers are
    // already destroyed when this runs.
    impl->m_object.clear();
}

void WZDatabase::register_containers()
{
    add_container(impl->m_objectSpec);
    add_container(impl->m_query);
    add_container(impl->m_note);
}

void WZDatabase::set_defaults(bool all)
{
    if (all)
        WZDBObject::set_defaults(true);
    impl->m_objectSpec.clear();
    impl->m_query.clear();
    impl->m_note.clear();
    impl->m_object.clear();
    impl->m_uniqueId = 0;
    impl->m_lastFullWrite = 0;
    impl->m_lastPartialWrite = 0;
    impl->m_firstPartialWrite = true;
    impl->m_lastStructureChange = 0;
    impl->m_completeFile.clear();
    impl->m_partialFile.clear();
    impl->m_baseFile.clear();
    impl->m_indexFile.clear();
    impl->m_readOnly = false;
    impl->m_isLoaded = false;
    impl->m_isResolved = false;
    impl->m_lastBackup.set_zero();
    impl->m_appType.clear();
    impl->m_loadID = 0;
    impl->m_databaseFileVersion = 0;
    impl->m_comment.clear();
    impl->m_appFileVersion = 0;
    impl->m_featureCount = 0;
    impl->m_appRelease = wzapplication()->get_release();
    impl->m_dbIndex.set_defaults(true);
    impl->m_checker.set_defaults(true);
    impl->m_checker.set_database(this);
    impl->m_writeTime.set_blank();
    impl->m_writeHost.clear();
    impl->m_syncState = 0;
    impl->m_noteURL.clear();
    impl->m_pauseBackground = false;
    impl->m_noteActivated = false;
    if (get_ncontainers() == 0)
        register_containers();
    set_id(allocate_id(), WZDateUtils::now(), true);
    impl->m_autosave = wz_string_to_bool(wzparam()->get_system_value(C_AutoSaveKey), true);
    impl->m_backupCount = wz_string_to_int(wzparam()->get_system_value(C_BackupsKey), 5);
}

WZDatabase& WZDatabase::operator=(const WZDatabase& other)
{
    if (&other == this)
        return *this;
    WZDBObject::operator=(other);
    impl->m_uniqueId = other.impl->m_uniqueId;
    impl->m_completeFile = other.impl->m_completeFile;
    impl->m_partialFile = other.impl->m_partialFile;
    impl->m_baseFile = other.impl->m_baseFile;
    impl->m_indexFile = other.impl->m_indexFile;
    impl->m_readOnly = other.impl->m_readOnly;
    impl->m_backupCount = other.impl->m_backupCount;
    impl->m_appType = other.impl->m_appType;
    impl->m_loadID = other.impl->m_loadID;
    impl->m_databaseFileVersion = other.impl->m_databaseFileVersion;
    impl->m_dbIndex = other.impl->m_dbIndex;
    impl->m_writeTime = other.impl->m_writeTime;
    impl->m_writeHost = other.impl->m_writeHost;
    impl->m_appFileVersion = other.impl->m_appFileVersion;
    impl->m_featureCount = other.impl->m_featureCount;
    impl->m_appRelease = other.impl->m_appRelease;
    impl->m_noteURL = other.impl->m_noteURL;
    impl->m_comment = other.impl->m_comment;
    return *this;
}

bool WZDatabase::operator==(const WZDatabase& other) const
{
    if (!WZDBObject::operator==(other) || impl->m_object.size() != other.impl->m_object.size())
        return false;
    for (int i = 0; i < impl->m_object.size(); ++i)
        if (!(*impl->m_object[i] == *other.impl->m_object[i]))
            return false;
    return impl->m_objectSpec == other.impl->m_objectSpec && impl->m_query == other.impl->m_query
        && impl->m_note == other.impl->m_note && impl->m_completeFile == other.impl->m_completeFile
        && impl->m_partialFile == other.impl->m_partialFile && impl->m_baseFile == other.impl->m_baseFile
        && impl->m_indexFile == other.impl->m_indexFile && impl->m_readOnly == other.impl->m_readOnly
        && impl->m_backupCount == other.impl->m_backupCount && impl->m_appType == other.impl->m_appType
        && impl->m_loadID == other.impl->m_loadID && impl->m_comment == other.impl->m_comment
        && impl->m_appFileVersion == other.impl->m_appFileVersion
        && impl->m_featureCount == other.impl->m_featureCount && impl->m_appRelease == other.impl->m_appRelease
        && impl->m_noteURL == other.impl->m_noteURL && impl->m_dbIndex == other.impl->m_dbIndex
        && impl->m_writeTime == other.impl->m_writeTime && impl->m_writeHost == other.impl->m_writeHost;
}

int WZDatabase::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDatabase>(out, source, "WZDatabase");
}

void WZDatabase::register_wzobject()
{
    register_objectname("WZDatabase", &WZDatabase::create_wzobject);
}

WZDatabase* WZDatabase::create_verification_db(const std::string& appType) const
{
    return new WZDatabase(appType);
}

int WZDatabase::create_object(WZDBObject*, const std::string&, int, WZDBObject** created)
{
    if (created)
        *created = nullptr;
    return WZErrC_ok;
}

int WZDatabase::recalculate(E_RecalcLevel)
{
    return WZErrC_ok;
}

const std::string& WZDatabase::get_container_tag() const
{
    return C_DatabaseTag;
}

void WZDatabase::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDatabase", os, indent);
    for (int i = 0; i < impl->m_object.size(); ++i)
        d.add_entry("impl->m_object", std::to_string(impl->m_object[i]->get_id()), i);
    for (int i = 0; i < impl->m_objectSpec.m_object.size(); ++i)
        d.add_entry("impl->m_objectSpec", std::to_string(impl->m_objectSpec.m_object[i]->get_id()), i);
    for (int i = 0; i < impl->m_query.m_object.size(); ++i)
        d.add_entry("impl->m_query", std::to_string(impl->m_query.m_object[i]->get_id()), i);
    for (int i = 0; i < impl->m_note.m_object.size(); ++i)
        d.add_entry("impl->m_note", std::to_string(impl->m_note.m_object[i]->get_id()), i);
    d.add_entry("impl->m_uniqueId", std::to_string(impl->m_uniqueId));
    d.add_entry("impl->m_lastFullWrite", std::to_string(impl->m_lastFullWrite));
    d.add_entry("impl->m_lastPartialWrite", std::to_string(impl->m_lastPartialWrite));
    d.add_entry("impl->m_firstPartialWrite", impl->m_firstPartialWrite ? "1" : "0");
    d.add_entry("impl->m_lastStructureChange", std::to_string(impl->m_lastStructureChange));
    d.add_entry("impl->m_completeFile", impl->m_completeFile);
    d.add_entry("impl->m_partialFile", impl->m_partialFile);
    d.add_entry("impl->m_baseFile", impl->m_baseFile);
    d.add_entry("impl->m_indexFile", impl->m_indexFile);
    d.add_entry("impl->m_readOnly", impl->m_readOnly ? "1" : "0");
    d.add_entry("impl->m_isLoaded", impl->m_isLoaded ? "1" : "0");
    d.add_entry("impl->m_isResolved", impl->m_isResolved ? "1" : "0");
    d.add_entry("impl->m_backupCount", std::to_string(impl->m_backupCount));
    d.add_entry("impl->m_lastBackup", wzdb_date_text(impl->m_lastBackup));
    d.add_entry("impl->m_appType", impl->m_appType);
    d.add_entry("impl->m_loadID", std::to_string(impl->m_loadID));
    d.add_entry("impl->m_databaseFileVersion", std::to_string(impl->m_databaseFileVersion));
    d.add_entry("impl->m_comment", impl->m_comment);
    d.add_entry("impl->m_appFileVersion", std::to_string(impl->m_appFileVersion));
    d.add_entry("impl->m_featureCount", std::to_string(impl->m_featureCount));
    d.add_entry("impl->m_appRelease", impl->m_appRelease);
    d.add_entry("impl->m_writeTime", wzdb_date_text(impl->m_writeTime));
    d.add_entry("impl->m_writeHost", impl->m_writeHost);
    d.add_entry("impl->m_noteURL", impl->m_noteURL);
    d.write_heading("impl->m_dbIndex");
    impl->m_dbIndex.dump(d.get_stream(), d.get_indent() + 1);
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), d.get_indent() + 1);
}

// ---------------------------------------------------------------- objects

bool WZDatabase::is_loaded() const { return impl->m_isLoaded; }
bool WZDatabase::is_readonly() const { return impl->m_readOnly; }
int WZDatabase::get_nobjects() const { return impl->m_object.size() + 1; }

WZDBObject* WZDatabase::get_object_by_index(int index) const
{
    if (index == 0)
        return const_cast<WZDatabase*>(this);
    if (index < 0 || index > impl->m_object.size())
        return nullptr;
    return impl->m_object[index - 1];
}

WZDBObject* WZDatabase::get_object_by_id(int id) const
{
    if (id == get_id())
        return const_cast<WZDatabase*>(this);
    return impl->m_object.find_value(id);
}

WZDBObject* WZDatabase::get_object_parent(int id) const
{
    const WZDBObject* object = get_object_by_id(id);
    return object ? get_object_by_id(object->get_parent_id()) : nullptr;
}

int WZDatabase::allocate_id()
{
    if (impl->m_uniqueId == INT_MAX)
        return wzerror(WZErrC_ArrayFull, loc(__LINE__), "No object id left to allocate.");
    const int id = impl->m_uniqueId++;
    mark_changed(WZDB_HERE, true);
    return id;
}

int WZDatabase::get_unique_id() const { return impl->m_uniqueId; }

int WZDatabase::next_id() const { return impl->m_uniqueId; }

WZDBObject* WZDatabase::get_object_by_createid(int createId, const WZDate& createTime) const
{
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        if (object->get_create_id() == createId && object->get_create_time() == createTime)
            return object;
    }
    return nullptr;
}

bool WZDatabase::is_ancestor(int id, int ancestorId) const
{
    // Bounded by the number of objects, so that a damaged parent chain
    // that loops cannot hang the walk.
    WZDBObject* parent = get_object_parent(id);
    for (int steps = 0; parent != nullptr && steps <= impl->m_object.size(); ++steps) {
        if (parent->get_id() == ancestorId)
            return true;
        if (parent == this)
            return false;
        parent = get_object_parent(parent->get_id());
    }
    return false;
}

WZDBContainerBase* WZDatabase::get_object_container(int id) const
{
    const WZDBObject* object = get_object_by_id(id);
    const WZDBObject* parent = object ? get_object_by_id(object->get_parent_id()) : nullptr;
    return parent ? parent->get_container(object->get_container_tag()) : nullptr;
}

int WZDatabase::add_object(WZDBObject* object, WZDBObject* parent, const std::string& containerTag,
                           const std::string& memberTag, int specId, const std::string& operation, int id)
{
    if (object == nullptr)
        return wzerror(WZErrC_NullPointer, loc(__LINE__), "The supplied object was nullptr.");
    if (parent && containerTag.empty())
        return wzerror(WZErrC_NullPointer, loc(__LINE__), "The container tag must be set if a parent is assigned.");
    if (parent && parent->get_id() < 0)
        return wzerror(WZErrC_NullPointer, loc(__LINE__), "The parent object of %d does not have a valid ID set (%d).",
                       object->get_id(), parent->get_id());
    const OperationScope scope(impl->m_operationDepth);
    try {
        if (!operation.empty() && scope.outermost())
            WZDB_PASS(journal_pending());
        const WZDate now = WZDateUtils::now();
        if (id < 0)
            id = allocate_id();
        object->set_id(id, now, true);
        if (parent) {
            // Without specs there is no first child slot to take a member
            // tag from: an empty member tag stays empty.
            object->set_parent(parent, containerTag, memberTag, this);
            WZDBContainerBase* container = parent->get_container(containerTag);
            if (container == nullptr)
                return wzerror(WZErrC_NullPointer, loc(__LINE__), "The parent container tag %s could not be located.",
                               containerTag.c_str());
            WZDB_PASS(container->add_object(object));
            if (WZDBContainerBase* all = get_container(C_DatabaseAllTag + containerTag))
                WZDB_PASS(all->add_object(object));
            if (WZDBContainerBase* any = parent->get_container(""))
                WZDB_PASS(any->add_object(object));
            parent->mark_changed(loc(__LINE__), true);
            impl->m_lastStructureChange = parent->get_last_update();
        } else {
            object->set_parent_ptr(nullptr, this);
            mark_changed(loc(__LINE__), true);
            impl->m_lastStructureChange = get_last_update();
        }
        impl->m_object.add(object, id);
        WZDB_PASS(object->on_add());
        while (WZDBObject* child = object->extract_managed_child()) {
            // A child the index did not take is still this loop's to delete.
            const auto drop_child = [&] {
                if (impl->m_object.find_value(child->get_id()) != child)
                    delete child;
            };
            int ret = WZErrC_ok;
            try {
                ret = add_object(child, object, child->get_container_tag(), child->get_member_tag(),
                                 child->get_specid(), "", -1);
            } catch (WZErrDetails& caught) {
                drop_child();
                wz_throw_on(caught, loc(__LINE__));
            }
            if (iswzwarn(ret)) {
                drop_child();
                WZDB_PASS(ret);
            }
        }
        if (specId > 0 && object->uses_spec() && specId != object->get_specid()) {
            const int applied = catch_value([&] { return apply_objectspec_to_db(object, specId, true); });
            if (iswzerr(applied)) {
                wzsysinfo_append(loc(__LINE__), "");
                return wzerrorvalue();
            }
            if (iswzwarn(applied))
                wzsysinfo_append(loc(__LINE__), "");
        }
        WZDB_PASS(apply_active_note(object));
        WZDB_PASS(object->run_trigger_script(WZDBObject::C_CreateTrigger));
        if (!operation.empty())
            WZDB_PASS(complete_operation(operation));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::extract_object(int id, WZDBObject*& copy, bool resolve)
{
    copy = nullptr;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    WZDBObject* object = impl->m_object.find_value(id);
    if (object == nullptr)
        return wzerror(WZErrC_ObjectIdNotFound, loc(__LINE__), "Could not delete - Object ID %d not found.", id);
    // A tree with an object open in an editor is refused before anything
    // is locked or deleted, so a refused extraction leaves no object locked.
    if (impl->m_extracting.empty()) {
        std::vector<int> tree{id};
        std::unordered_set<int> seen{id};
        for (size_t k = 0; k < tree.size(); ++k)
            for (int i = 0; i < impl->m_object.size(); ++i) {
                const WZDBObject* member = impl->m_object[i];
                if (member->get_parent_id() == tree[k] && member->get_obj_state() != E_Deleted
                    && seen.insert(member->get_id()).second)
                    tree.push_back(member->get_id());
            }
        for (int member : tree)
            if (impl->m_object.find_value(member)->is_edited())
                return wzerror(WZLockable::WZErrC_ObjectLocked, loc(__LINE__), "Could not lock for ID %d", -1);
    }
    // The ids being extracted, so that a cycle of parents in a file is
    // followed once and cannot recurse without end.
    if (!impl->m_extracting.insert(id).second)
        return WZErrC_ok;
    const LeaveWalk leave{impl->m_extracting, id};
    try {
        WZDB_PASS(object->edit(-1, false));
        std::unique_ptr<WZDBObject> objectCopy(dynamic_cast<WZDBObject*>(object->clone_class()));
        if (!objectCopy)
            return wzerror(WZErrC_Assert, loc(__LINE__), "Assertion Failed: objectCopy != nullptr");
        objectCopy->set_parent_ptr(nullptr, this);
        for (int i = impl->m_object.size() - 1; i >= 0; --i) {
            WZDBObject* child = impl->m_object[i];
            if (child->get_parent_id() != id || child->get_obj_state() == E_Deleted
                || impl->m_extracting.count(child->get_id()) != 0)
                continue;
            WZDBObject* childCopy = nullptr;
            WZDB_PASS(extract_object(child->get_id(), childCopy, false));
            if (childCopy == nullptr)
                return wzerror(WZErrC_NullPointer, loc(__LINE__), "Could not extract child object.");
            WZDB_PASS(objectCopy->add_managed_child(childCopy));
        }
        WZDBObject* owner = object->get_parent() ? object->get_parent() : this;
        owner->mark_changed(loc(__LINE__), true);
        impl->m_lastStructureChange = owner->get_last_update();
        WZDB_PASS(object->on_remove());
        object->set_state(E_Deleted);
        WZDB_PASS(object->commit());
        copy = objectCopy.release();
        if (resolve) {
            WZDB_PASS(resolve_containers());
            WZDB_PASS(update_vars(-1, true));
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::delete_object(int id, const std::string& operation)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    const OperationScope scope(impl->m_operationDepth);
    try {
        if (!operation.empty() && scope.outermost())
            WZDB_PASS(journal_pending());
        WZDBObject* copy = nullptr;
        WZDB_PASS(extract_object(id, copy, false));
        delete copy;
        WZDB_PASS(resolve_containers());
        for (int i = 0; i < impl->m_object.size(); ++i)
            impl->m_object[i]->remap_id(id, -1);
        remap_id(id, -1);
        if (!operation.empty())
            WZDB_PASS(complete_operation(operation));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::complete_operation(const std::string& operation)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    if (impl->m_readOnly || !db_has_changed_since(impl->m_lastPartialWrite))
        return WZErrC_ok;
    WZDB_PASS(save_partial(operation));
    return WZErrC_ok;
}

// The object that an edit, commit or revert names, in a loaded database.
int WZDatabase::find_for_edit(int id, WZDBObject*& object) const
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    object = get_object_by_id(id);
    if (object == nullptr)
        return wzerror(WZErrC_ObjectIdNotFound, loc(__LINE__), "Could not edit - Object ID %d not found.", id);
    return WZErrC_ok;
}

int WZDatabase::edit_object(int id, bool created, int lockId)
{
    WZDBObject* object = nullptr;
    WZDB_PASS(find_for_edit(id, object));
    // An edit of an existing object starts the operation its commit names;
    // the edit of an object just created continues the operation that
    // added it, and while another edit is open its changes are pending.
    if (!created && impl->m_operationDepth == 0 && !object_edited())
        WZDB_PASS(journal_pending());
    return object->edit(lockId, created);
}

int WZDatabase::commit_object(int id, const std::string& operation)
{
    WZDBObject* object = nullptr;
    WZDB_PASS(find_for_edit(id, object));
    WZDB_PASS(update_vars(id, true));
    WZDB_PASS(object->run_trigger_script(WZDBObject::C_EditTrigger));
    WZDB_PASS(object->commit());
    if (!operation.empty())
        WZDB_PASS(complete_operation(operation));
    return WZErrC_ok;
}

int WZDatabase::revert_object(int id)
{
    WZDBObject* object = nullptr;
    WZDB_PASS(find_for_edit(id, object));
    const OperationScope scope(impl->m_operationDepth);
    WZDB_PASS(object->revert());
    if (object->get_created())
        WZDB_PASS(delete_object(id, "Cancel object creation"));
    return WZErrC_ok;
}

bool WZDatabase::object_edited() const
{
    for (int i = 0; i < impl->m_object.size(); ++i)
        if (impl->m_object[i]->is_edited())
            return true;
    return false;
}

int WZDatabase::resolve_containers()
{
    WZDB_PASS(clear_containers());
    for (int i = 0; i < impl->m_object.size(); ++i)
        WZDB_PASS(impl->m_object[i]->clear_containers());
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        // A top-level object read from a file belongs to this database too
        // (its scripts are looked up through its spec and the database).
        if (object->get_parent_id() < 0)
            object->set_parent_ptr(nullptr, this);
        if (object->get_parent_id() < 0 || object->get_obj_state() == E_Deleted)
            continue;
        WZDBObject* parent = get_object_by_id(object->get_parent_id());
        if (parent == nullptr) {
            // An orphan turns into a deleted record under the database.
            object->set_parent(this, "", "", this);
            object->set_state(E_Deleted);
            continue;
        }
        const std::string& tag = object->get_container_tag();
        if (WZDBContainerBase* container = parent->get_container(tag))
            WZDB_PASS(container->add_object(object));
        if (WZDBContainerBase* container = get_container(C_DatabaseAllTag + tag))
            WZDB_PASS(container->add_object(object));
        if (WZDBContainerBase* container = parent->get_container(""))
            WZDB_PASS(container->add_object(object));
        object->set_parent_ptr(parent, this);
    }
    WZDB_PASS(containers_resolved());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- restructuring

int WZDatabase::clone_object(int id, WZDBObject*& copy)
{
    copy = nullptr;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    const WZDBObject* object = impl->m_object.find_value(id);
    if (object == nullptr)
        return WZErrC_ok;
    // A loop of parents (only a damaged file holds one) is followed once.
    impl->m_cloning.insert(id);
    const LeaveWalk leave{impl->m_cloning, id};
    try {
        std::unique_ptr<WZDBObject> objectCopy(dynamic_cast<WZDBObject*>(object->clone_class()));
        if (!objectCopy)
            return wzerror(WZErrC_DynamicCast, loc(__LINE__), "Could not cast to WZDBObject.");
        for (int i = impl->m_object.size() - 1; i >= 0; --i) {
            const WZDBObject* child = impl->m_object[i];
            if (child->get_parent_id() != id || child->get_obj_state() == E_Deleted
                || impl->m_cloning.count(child->get_id()) != 0)
                continue;
            WZDBObject* childCopy = nullptr;
            WZDB_PASS(clone_object(child->get_id(), childCopy));
            if (childCopy == nullptr)
                return wzerror(WZErrC_NullPointer, loc(__LINE__), "Could not extract child object.");
            WZDB_PASS(objectCopy->add_managed_child(childCopy));
        }
        copy = objectCopy.release();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::replace_object(int id, WZDBObject* object, const std::string& containerTag,
                               const std::string& memberTag, int specId, const std::string& operation)
{
    WZDBObject* old = get_object_by_id(id);
    if (old == nullptr)
        return wzwarning(WZErrC_Assert, loc(__LINE__), "Assertion Failed: obj != nullptr");
    WZDBObject* parent = old->get_parent();
    const OperationScope scope(impl->m_operationDepth);
    try {
        if (!operation.empty() && scope.outermost())
            WZDB_PASS(journal_pending());
        // The old object leaves the index at once but is deleted only once
        // the containers have been rebuilt without it, so that none of them
        // ever holds it deleted.
        std::unique_ptr<WZDBObject> removed(impl->m_object.extract_value(id));
        if (!removed)
            return wzerror(WZErrC_ArrayBounds, loc(__LINE__), "Value not found.");
        struct DeleteAfterResolve
        {
            WZDatabase& db;
            std::unique_ptr<WZDBObject> old;
            bool resolved;
            ~DeleteAfterResolve()
            {
                if (!resolved)
                    catch_value([&] { return db.resolve_containers(); });
            }
        } guard{*this, std::move(removed), false};
        WZDB_PASS(add_object(object, parent, containerTag, memberTag, specId, operation, id));
        guard.resolved = true;
        WZDB_PASS(resolve_containers());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::change_id(WZDBObject& object, int newId)
{
    const int oldId = object.get_id();
    // Adding under an id in use would replace (and delete) its object.
    if (newId != oldId && (newId == get_id() || impl->m_object.find_value(newId) != nullptr))
        return wzerror(WZErrC_InvalidValue, loc(__LINE__), "Could not renumber object %d: the id %d is in use.", oldId,
                       newId);
    WZDBObject* extracted = impl->m_object.extract_value(oldId);
    if (extracted == nullptr)
        return wzerror(WZErrC_Assert, loc(__LINE__), "Assertion Failed: extObj != nullptr");
    extracted->set_id(newId, extracted->get_create_time(), false);
    impl->m_object.add(extracted, newId);
    for (int i = 0; i < impl->m_object.size(); ++i)
        impl->m_object[i]->remap_id(oldId, newId);
    return WZErrC_ok;
}

int WZDatabase::merge_objects(int toId, int fromId)
{
    WZDBObject* to = get_object_by_id(toId);
    WZDBObject* from = get_object_by_id(fromId);
    if (to == nullptr || from == nullptr) {
        wzwarning(WZErrC_Assert, loc(__LINE__), to == nullptr ? "Assertion Failed: to != nullptr"
                                                              : "Assertion Failed: from != nullptr");
        return WZErrC_ObjectIdNotFound;
    }
    // Merging an object into itself has nothing to fold: followed as written
    // it would delete the kept object and its children.
    if (to == from)
        return WZErrC_ok;
    // The merged object's children go to the kept one, so a kept object
    // below the merged one would become its own ancestor.
    if (is_ancestor(toId, fromId))
        return wzwarning(WZErrC_InvalidValue, loc(__LINE__),
                         "Could not merge object %d into %d: the kept object lies below it.", fromId, toId);
    const OperationScope scope(impl->m_operationDepth);
    try {
        if (scope.outermost())
            WZDB_PASS(journal_pending());
        WZDB_PASS(to->append_values(*from, false, false, false));
        for (int i = 0; i < impl->m_object.size(); ++i)
            impl->m_object[i]->remap_id(fromId, toId);
        remap_id(fromId, toId);
        // The merged object stays under the id the index holds it by, so no
        // save writes a second record with the kept object's id.
        if (from->get_id() != fromId)
            from->set_id(fromId, from->get_create_time(), false);
        WZDB_PASS(delete_object(fromId, "Merged object"));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::reparent(WZDBObject* object, WZDBObject* newParent, const std::string& memberTag)
{
    if (object == nullptr)
        return wzerror(WZErrC_NullPointer, loc(__LINE__), "The supplied object was nullptr.");
    const std::string tag = memberTag.empty() ? object->get_member_tag() : memberTag;
    object->set_parent(newParent, object->get_container_tag(), tag, this);
    WZDB_PASS(resolve_containers());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- specs, variables, scripts

WZDBChecker* WZDatabase::get_checker() const
{
    return &impl->m_checker;
}

int WZDatabase::update_vars(int id, bool recalc)
{
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        if (id < 0 || is_ancestor(object->get_id(), id))
            WZDB_PASS(object->update_vars());
    }
    if (recalc)
        WZDB_PASS(recalculate(E_RecalcPartial));
    return WZErrC_ok;
}

WZObjectSpec* WZDatabase::get_objectspec_by_id(int id) const
{
    return id < 0 ? nullptr : dynamic_cast<WZObjectSpec*>(get_object_by_id(id));
}

WZObjectSpec* WZDatabase::get_objectspec_by_name(const std::string& name) const
{
    for (WZObjectSpec* spec : impl->m_objectSpec.m_object)
        if (spec->get_name() == name)
            return spec;
    return nullptr;
}

WZActionMgr* WZDatabase::get_actionmgr() const { return nullptr; }

int WZDatabase::run_trigger_script(const std::string& event)
{
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        if (object->can_run_scripts() && object->get_obj_state() != E_Deleted)
            WZDB_PASS(object->run_trigger_script(event));
    }
    return WZErrC_ok;
}

void WZDatabase::set_scratch(bool scratch) { impl->m_scratch = scratch; }
bool WZDatabase::is_scratch() const { return impl->m_scratch; }
bool WZDatabase::is_script_running() const { return WZScriptWatch::running(); }

// ---------------------------------------------------------------- notes

int WZDatabase::get_nnotes() const { return impl->m_note.m_object.size(); }

WZDBNote* WZDatabase::get_note_no(int index) const { return impl->m_note.m_object.get(index); }

void WZDatabase::set_active_note(int id, bool keep, int type)
{
    WZDBNote* chosen = nullptr;
    for (WZDBNote* note : impl->m_note.m_object) {
        note->set_active(WZDBNote::A_Inactive);
        if (id >= 0 && note->get_id() == id)
            chosen = note;
    }
    impl->m_noteActivated = chosen != nullptr;
    if (chosen) {
        chosen->set_active(keep ? WZDBNote::A_ApplyAndKeep : WZDBNote::A_ApplyAndDelete);
        chosen->set_type(type);
    }
}

bool WZDatabase::is_active_note(int type) const
{
    for (const WZDBNote* note : impl->m_note.m_object)
        if (note->get_active() != WZDBNote::A_Inactive && (note->get_type() == -1 || note->get_type() == type))
            return true;
    return false;
}

int WZDatabase::apply_active_note(WZDBObject* object)
{
    // Only a note made active through set_active_note is ever offered, so
    // the notes are looked at only after one was made active.
    if (!impl->m_noteActivated)
        return WZErrC_ok;
    WZDBNote* active = nullptr;
    for (WZDBNote* note : impl->m_note.m_object)
        if (note->get_active() != WZDBNote::A_Inactive) {
            active = note;
            break;
        }
    impl->m_noteActivated = active != nullptr;
    if (active == nullptr || object == nullptr || !object->apply_note(*active))
        return WZErrC_ok;
    if (active->get_active() == WZDBNote::A_ApplyAndKeep) {
        active->set_active(WZDBNote::A_Inactive);
        WZDB_PASS(resolve_containers());
    } else {
        WZDB_PASS(delete_note(active->get_id()));
    }
    return WZErrC_ok;
}

int WZDatabase::delete_note(int id)
{
    WZDB_PASS(delete_object(id, "Delete note"));
    return WZErrC_ok;
}

// ---------------------------------------------------------------- background, copies

void WZDatabase::pause_background(bool pause) { impl->m_pauseBackground = pause; }
bool WZDatabase::get_pause_background() const { return impl->m_pauseBackground; }

// The external copies join with the cloud subsystem; until then there are
// none, and a push is due exactly when a save is.
int WZDatabase::get_nexternals() const { return 0; }
bool WZDatabase::needs_push() const { return needs_save(); }

// ---------------------------------------------------------------- header

int WZDatabase::get_file_version() const { return impl->m_databaseFileVersion; }
int WZDatabase::get_appfileversion() const { return impl->m_appFileVersion; }
const std::string& WZDatabase::get_app_release() const { return impl->m_appRelease; }
const std::string& WZDatabase::get_comment() const { return impl->m_comment; }
void WZDatabase::set_comment(const std::string& comment) { impl->m_comment = comment; }
const std::string& WZDatabase::get_app_type() const { return impl->m_appType; }
int WZDatabase::get_loadid() const { return impl->m_loadID; }
void WZDatabase::set_loadid(int loadId) { impl->m_loadID = loadId; }
int WZDatabase::get_backup_count() const { return impl->m_backupCount; }

int WZDatabase::set_backup_count(int count)
{
    impl->m_backupCount = count;
    return wzparam()->set_system_value(C_BackupsKey, std::to_string(count));
}

bool WZDatabase::get_autosave() const { return impl->m_autosave; }

int WZDatabase::set_autosave(bool autosave)
{
    impl->m_autosave = autosave;
    return wzparam()->set_system_value(C_AutoSaveKey, autosave ? "1" : "0");
}

const WZDate& WZDatabase::get_last_write() const { return impl->m_writeTime; }
const std::string& WZDatabase::get_write_host() const { return impl->m_writeHost; }
const WZDate& WZDatabase::get_latest_write() const { return impl->m_latestWrite; }
const WZDate& WZDatabase::get_last_backup() const { return impl->m_lastBackup; }
const WZDBIndex& WZDatabase::get_dbindex() const { return impl->m_dbIndex; }

bool WZDatabase::db_has_changed_since(long counter) const
{
    if (has_changed_since(counter))
        return true;
    for (int i = 0; i < impl->m_object.size(); ++i)
        if (impl->m_object[i]->has_changed_since(counter))
            return true;
    return false;
}

bool WZDatabase::needs_save() const
{
    return db_has_changed_since(impl->m_lastFullWrite);
}

long WZDatabase::get_last_db_update() const
{
    long latest = get_last_update();
    for (int i = 0; i < impl->m_object.size(); ++i)
        latest = std::max(latest, impl->m_object[i]->get_last_update());
    return latest;
}

void WZDatabase::mark_db_structure_change(const WZDBObject& object)
{
    impl->m_lastStructureChange = object.get_last_update();
}

long WZDatabase::get_last_structure_change() const { return impl->m_lastStructureChange; }

// ---------------------------------------------------------------- record

int WZDatabase::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    std::string ctag;
    auto tag = [&](const char* key) -> const std::string& {
        make_ctag(prefix, key, ctag);
        return ctag;
    };
    if (in) {
        std::string text;
        if (wzdb_take_field(*this, tag("UnID"), text))
            impl->m_uniqueId = wz_string_to_int(text, impl->m_uniqueId);
        wzdb_take_field(*this, tag("AppType"), impl->m_appType);
        wzdb_take_field(*this, tag("Comment"), impl->m_comment);
        impl->m_appFileVersion = 0;
        if (wzdb_take_field_fallback(*this, tag("AFV"), "AFV", text))
            impl->m_appFileVersion = wz_string_to_int(text, 0);
        impl->m_featureCount = 0;
        if (wzdb_take_field_fallback(*this, tag("FC"), "FC", text))
            impl->m_featureCount = wz_string_to_int(text, 0);
        if (wzdb_take_field(*this, tag("BackupCount"), text)) {
            impl->m_backupCount = wz_string_to_int(text, 0);
            impl->m_backupCountRead = true;
        }
        if (wzdb_find_field(*this, tag("WriteTime")) >= 0)
            wzdb_read_date(*this, ctag, impl->m_writeTime);
        wzdb_take_field(*this, tag("WriteHost"), impl->m_writeHost);
        wzdb_take_field(*this, tag("AppType"), impl->m_appType);
        wzdb_take_field(*this, tag("AppRelease"), impl->m_appRelease);
        wzdb_take_field(*this, tag("NoteURL"), impl->m_noteURL);
    } else if (out) {
        try {
            int ret = wzdb_write_value(*out, tag("UnID"), std::to_string(impl->m_uniqueId));
            ret = wzdb_write_text(*out, tag("AppType"), impl->m_appType);
            ret = wzdb_write_text(*out, tag("Comment"), impl->m_comment);
            if (impl->m_appFileVersion != 0)
                ret = wzdb_write_value(*out, tag("AFV"), std::to_string(impl->m_appFileVersion));
            if (impl->m_featureCount != 0)
                ret = wzdb_write_value(*out, tag("FC"), std::to_string(impl->m_featureCount));
            ret = wzdb_write_value(*out, tag("WriteTime"), wzdb_date_text(impl->m_writeTime));
            ret = wzdb_write_text(*out, tag("WriteHost"), impl->m_writeHost);
            ret = wzdb_write_text(*out, tag("AppType"), impl->m_appType);
            ret = wzdb_write_text(*out, tag("AppRelease"), impl->m_appRelease);
            ret = wzdb_write_text(*out, tag("NoteURL"), impl->m_noteURL);
            (void)ret;
        } catch (WZErrDetails& caught) {
            wz_throw_on(caught, loc(__LINE__));
        }
    } else {
        return WZErrC_ok;
    }
    try {
        WZDB_PASS(WZDBObject::serialise(in, out, prefix, flags));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    if (current_appfileversion() < impl->m_appFileVersion)
        return wzerror(WZErrC_NewerAppVersion, loc(__LINE__),
                       "This file was written by a newer version of %s - Cannot load.",
                       wzapplication()->get_title().c_str());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- text

int WZDatabase::write(std::ostream& os, long since, bool header, const std::string& operation,
                      int fileVersion) const
{
    return write_chunk(os, since, header, operation, !operation.empty(), fileVersion);
}

int WZDatabase::write_chunk(std::ostream& os, long since, bool header, const std::string& operation,
                            bool transaction, int fileVersion) const
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    try {
        if (since == 0 || header) {
            if (fileVersion != -1 && fileVersion != impl->m_databaseFileVersion)
                return wzerror(WZErrC_InvalidDatabaseVersion, loc(__LINE__),
                               "You must use a since value of 0 if you are going to change the database file "
                               "version.");
            os << C_DlmtDBIdentifier << '\n';
            os.flush();
            WZDB_PASS(WZSerialisationEntry::write_tagged_field(C_DlmtVersion, os, "%d",
                                                               impl->m_databaseFileVersion));
        }
        if (since > 0 && transaction) {
            impl->m_appRelease = wzapplication()->get_release();
            std::string tag;
            WZDB_PASS(impl->m_dbIndex.add_transaction(operation, tag, impl->m_appFileVersion));
            WZDB_PASS(WZSerialisationEntry::write_tagged_field(C_DlmtTransaction, tag, os));
        }
        const int flags = impl->m_appFileVersion;
        if (since == 0 || has_changed_since(since))
            WZDB_PASS(WZSerialisationEntry::write_tagged_class(C_ObjectStart, *this, os, flags));
        const WZDate cutoff = WZDateUtils::now() - WZDuration(C_TombstoneKeep);
        // No text may hold two records of one id: the second would be read
        // into the object made from the first.
        std::unordered_set<int> written;
        for (int i = 0; i < impl->m_object.size(); ++i) {
            const WZDBObject* object = impl->m_object[i];
            if (since == 0) {
                if (object->get_obj_state() == E_Deleted && object->get_modify_time() < cutoff)
                    continue;
            } else if (since > 0 && !object->has_changed_since(since)) {
                continue;
            }
            if (!written.insert(object->get_id()).second || object->get_id() == get_id())
                return wzerror(WZErrC_CorruptDatabase, loc(__LINE__),
                               "Two objects hold the id %d; nothing was written.", object->get_id());
            WZDB_PASS(WZSerialisationEntry::write_tagged_class(C_ObjectStart, *object, os, flags));
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::read(std::istream& is, bool isPartial, bool skipSaved)
{
    // The identifier line, read with a bound: a long first line is no database.
    std::string first;
    bool gotLine = false;
    char c = 0;
    while (is.get(c)) {
        gotLine = true;
        if (c == '\n')
            break;
        if (first.size() > C_MaxIdentifierLine) {
            first.clear();
            break;
        }
        if (c != '\r')
            first += c;
    }
    while (!first.empty() && (first.back() == ' ' || first.back() == '\t' || first.back() == '\r'))
        first.pop_back();
    if (!gotLine || first != C_DlmtDBIdentifier) {
        if (isPartial)
            return WZErrC_okDelete;
        return wzerror(WZErrC_NotADatabase, loc(__LINE__), "The file you are opening is not a database file.");
    }

    // The database object's kept entries (what this build does not handle
    // of its record) are replaced only by a database record read below: a
    // journal chunk without one leaves them, so they are written again.
    bool skip = isPartial && skipSaved && impl->m_dbIndex.get_last_save() > 0;
    int nextId = impl->m_uniqueId;
    const std::string versionTag = C_DlmtVersion;

    // The lines are handled as they are read and each record is parsed once,
    // straight from the stream, so a large file is never held as a whole.
    std::unique_ptr<WZDBObject> savedDb;
    std::string line;
    int recordNo = 0;
    if (!isPartial)
        impl->m_savedMark.clear();
    if (isPartial) {
        impl->m_journalIds.assign(static_cast<size_t>(impl->m_dbIndex.size()), false);
        impl->m_journalBase.clear();
        impl->m_journalExtra.clear();
    }
    try {
        while (WZSerialisationEntry::read_line(is, line)) {
            if (!line.empty() && line[0] == WZSerialisationEntry::C_ClassEnd)
                break;
            if (line.size() >= 2 && line[0] == WZSerialisationEntry::C_MarkTagValue) {
                const std::string text = wz_stream_in(line);
                const size_t stop = text.find(WZSerialisationEntry::C_MarkTagValue, 1);
                const std::string tag = text.substr(1, stop == std::string::npos ? std::string::npos : stop - 1);
                const std::string value = stop == std::string::npos ? std::string() : text.substr(stop + 1);
                if (tag == versionTag) {
                    impl->m_databaseFileVersion = wz_string_to_int(value, 0);
                    if (impl->m_databaseFileVersion != 0)
                        return wzerror(WZErrC_InvalidDatabaseVersion, loc(__LINE__),
                                       "Does not handle database version %d (max version handled is %d)",
                                       impl->m_databaseFileVersion, 0);
                } else if (tag == C_DlmtTransaction && isPartial) {
                    int number = 0;
                    for (size_t k = 0; k < value.size() && value[k] >= '0' && value[k] <= '9' && number < 100000000;
                         ++k)
                        number = number * 10 + (value[k] - '0');
                    if (static_cast<size_t>(number) < impl->m_journalIds.size())
                        impl->m_journalIds[static_cast<size_t>(number)] = true;
                    else if (impl->m_journalExtra.empty() || number > impl->m_journalExtra.back().first)
                        impl->m_journalExtra.emplace_back(number, value.substr(std::min(value.size(),
                                                                                        value.find(':') + 1)));
                    if (impl->m_dbIndex.get_status(number) != 0)
                        skip = true;
                    else
                        skip = skipSaved && number < impl->m_dbIndex.get_last_save();
                } else if (tag == C_DlmtUndoBase && isPartial) {
                    impl->m_journalBase = value;
                } else if (tag == C_DlmtJournalMark && !isPartial) {
                    impl->m_savedMark = value;
                }
                continue;
            }
            if (line.size() < 2 || line[0] != WZSerialisationEntry::C_MarkIncludedClass)
                continue; // a raw line
            if (skip || line.compare(1, C_ObjectStart.size(), C_ObjectStart) != 0) {
                WZDB_PASS(skip_block(is));
                continue;
            }

            // The database record comes first and sets the layout version
            // that every later record of the file is read with.
            ++recordNo;
            const int flags = impl->m_appFileVersion;
            WZObject* created = nullptr;
            int made = WZErrC_ok;
            try {
                made = WZObject::read_class(is, created, flags);
            } catch (WZErrDetails&) {
                delete created;
                throw;
            }
            if (made == WZErrC_okEndOfFile || (!iswzwarn(made) && !block_was_closed(is))) {
                delete created;
                return wzerror(WZErrC_FileTooShort, loc(__LINE__), "Could not find the end of the class marker.");
            }
            if (iswzwarn(made)) {
                delete created;
                wzsysinfo_append(loc(__LINE__), "");
                return wzerrorvalue();
            }
            WZDBObject* object = dynamic_cast<WZDBObject*>(created);
            if (object == nullptr) {
                delete created;
                return wzerror(WZErrC_DynamicCast, loc(__LINE__), "Could not cast to a WZDBObject.");
            }
            std::unique_ptr<WZDBObject> record(object);
            const int id = object->get_id();
            WZDBObject* existing = id == get_id() ? nullptr : impl->m_object.find_value(id);
            // What could not be written back as it was read is damage: the
            // document is refused rather than loaded into a state that no
            // save can write (or that reads back otherwise).
            const char* damage = nullptr;
            if (id == get_id() ? dynamic_cast<const WZDatabase*>(object) == nullptr
                               : dynamic_cast<const WZDatabase*>(object) != nullptr)
                damage = id == get_id() ? "holds the id of the database record" : "is a database record with an "
                                                                                   "object's id";
            else if (id == -1)
                damage = "has no id";
            else if (repeats_id_field(*object))
                damage = "holds its id field twice";
            else if (existing && !isPartial && existing->get_class_id() != object->get_class_id())
                damage = "repeats the id of a record of another class";
            if (damage) {
                const std::string idText = id == -1 ? std::string("no id") : "id " + std::to_string(id);
                return wzerror(WZErrC_CorruptDatabase, loc(__LINE__), "Record %d (%s, %s) %s.", recordNo,
                               object->get_class_name().c_str(), idText.c_str(), damage);
            }
            if (id == get_id()) {
                // Applied last, so that a later database record replaces an earlier one.
                if (const WZDatabase* other = dynamic_cast<const WZDatabase*>(object))
                    impl->m_appFileVersion = other->impl->m_appFileVersion;
                savedDb = std::move(record);
            } else if (existing && existing->get_class_id() == object->get_class_id()) {
                WZDB_PASS(existing->derived_assign(*object, flags));
            } else if (existing) {
                // A journal record of another class under a known id was
                // written after the object was replaced: the new object
                // takes the old one's place (its children find it again
                // when the containers are rebuilt below).
                for (int i = 0; i < impl->m_object.size(); ++i)
                    if (impl->m_object[i]->get_parent() == existing)
                        impl->m_object[i]->set_parent_ptr(nullptr, this);
                impl->m_object.add(record.release(), id);
            } else {
                impl->m_object.add(record.release(), id);
            }
            if (id >= nextId)
                nextId = id == INT_MAX ? INT_MAX : id + 1;
        }
        if (savedDb) {
            WZDB_PASS(derived_assign(*savedDb, impl->m_appFileVersion));
            if (const WZDatabase* record = dynamic_cast<const WZDatabase*>(savedDb.get()))
                if (record->impl->m_backupCountRead)
                    impl->m_backupCount = record->impl->m_backupCount;
        } else if (!isPartial) {
            return wzerror(WZErrC_NotADatabase, loc(__LINE__), "Could not locate database information in DB file.");
        }
        if (impl->m_uniqueId < nextId)
            impl->m_uniqueId = nextId;
        WZDB_PASS(resolve_containers());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

std::ostream& operator<<(std::ostream& os, const WZDatabase& database)
{
    database.write(os, 0, true, "", -1);
    return os;
}

std::istream& operator>>(std::istream& is, WZDatabase& database)
{
    database.read(is, false, true);
    return is;
}

std::string WZDatabase::first_object(const std::string& fileName) const
{
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return std::string();
    std::string line;
    if (!std::getline(file, line))
        return std::string();
    wz_elim_whitespace(line, false, true, false, true);
    if (line != C_DlmtDBIdentifier)
        return std::string();
    while (std::getline(file, line)) {
        const std::string cleaned = wz_clean_string(line, true, true, true, true);
        if (!cleaned.empty() && cleaned[0] == WZSerialisationEntry::C_ClassStart)
            return cleaned.substr(1);
    }
    return std::string();
}

int WZDatabase::upgrade_appfileversion()
{
    const int current = current_appfileversion();
    if (impl->m_appFileVersion >= current)
        return WZErrC_ok;
    const std::string copy =
        get_cache_name(impl->m_completeFile + ".Ver" + std::to_string(impl->m_appFileVersion), false);
    WZDB_PASS(wz_copy_file(impl->m_completeFile, copy, true, true));
    impl->m_appFileVersion = current;
    WZDB_PASS(resolve_containers());
    WZObject::set_purge_unhandled(true);
    return WZErrC_ok;
}

// ---------------------------------------------------------------- names

std::string WZDatabase::get_scratch_name(const std::string& name)
{
    return wzapplication()->get_scratch_dir() + "/" + wz_filename(name);
}

std::string WZDatabase::partial_name(const std::string& name)
{
    return get_scratch_name(name) + C_PartialExtension;
}

std::string WZDatabase::get_cache_name(const std::string& name, bool forceCache)
{
    if (!forceCache)
        return name;
    std::string key;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '/' || name[i] == '\\')
            key += name[i + 1];
    std::string result = wzapplication()->get_cache_dir() + "/";
    if (!key.empty())
        result += key + "/";
    return result + wz_filename(name);
}

void WZDatabase::set_filename(const std::string& name)
{
    if (name.empty()) {
        impl->m_completeFile.clear();
        impl->m_partialFile.clear();
        return;
    }
    impl->m_completeFile = name;
    impl->m_partialFile = partial_name(name);
    impl->m_indexFile = get_cache_name(name, true) + C_IndexExtension;
    impl->m_dbIndex.initialise(impl->m_indexFile);
}

const std::string& WZDatabase::get_filename() const { return impl->m_completeFile; }
const std::string& WZDatabase::get_partial_file() const { return impl->m_partialFile; }
const std::string& WZDatabase::get_base_file() const { return impl->m_baseFile; }
const std::string& WZDatabase::get_index_file() const { return impl->m_indexFile; }

// ---------------------------------------------------------------- scratch owner

bool WZDatabase::scratch_files_owned() const
{
    if (impl->m_completeFile.empty())
        return true;
    QFile owner(QString::fromStdString(get_scratch_name(impl->m_completeFile) + C_OwnerExtension));
    if (!owner.open(QIODevice::ReadOnly))
        return true; // files from before owners were recorded count as this document's
    const std::string recorded = owner.read(65536).trimmed().toStdString();
    if (recorded == absolute_path(impl->m_completeFile))
        return true;
    // The same file reached through another path (a linked folder) is the
    // same document.
    const QString file = QFileInfo(QString::fromStdString(recorded)).canonicalFilePath();
    return !file.isEmpty() && file == QFileInfo(QString::fromStdString(impl->m_completeFile)).canonicalFilePath();
}

// Makes the scratch files of this file name this document's: files written
// for another document of the same file name (in another folder) are moved
// to the "aside" folder with a warning, never used as this document's.
int WZDatabase::claim_scratch_files()
{
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    const std::string scratch = get_scratch_name(impl->m_completeFile);
    const std::string ownerFile = scratch + C_OwnerExtension;
    const std::string me = absolute_path(impl->m_completeFile);
    // Already recorded as this document's: nothing to write (and to sync).
    if (recorded_owner(ownerFile) == me + "\n")
        return WZErrC_ok;
    if (!scratch_files_owned()) {
        const QFileInfo info(QString::fromStdString(scratch));
        QDir dir = info.dir();
        const std::string asideDir = dir.absolutePath().toStdString() + "/" + C_AsideFolder;
        const QStringList names = dir.entryList({info.fileName() + ".*"}, QDir::Files);
        for (const QString& fileName : names) {
            if (fileName == info.fileName() + QString::fromStdString(C_OwnerExtension))
                continue;
            const std::string from = dir.absoluteFilePath(fileName).toStdString();
            const std::string to = free_aside_name(asideDir, fileName.toStdString());
            catch_value([&] { return wz_rename_file(from, to, false, true); });
        }
        wzwarning(WZErrC_FileExists, loc(__LINE__),
                  "The scratch files of %s belonged to another document and were moved to %s.", me.c_str(),
                  asideDir.c_str());
    }
    return write_text_file(ownerFile, me + "\n");
}

// Writes a small file of the scratch or cache folders through the durable
// write.
int WZDatabase::write_text_file(const std::string& path, const std::string& text) const
{
    WZWriteOptions options;
    options.createFolder = true;
    return WZ_PASS_ON(wz_write_file(path, text, options));
}

// ---------------------------------------------------------------- saving

namespace {

// The previous-text file a save made: removed again when the save stops
// before the new text is in place, since the document itself is unchanged.
struct PreviousText
{
    explicit PreviousText(const std::string& path) : path(path) {}
    ~PreviousText()
    {
        if (made && !needed)
            ::unlink(path.c_str());
    }
    PreviousText(const PreviousText&) = delete;
    PreviousText& operator=(const PreviousText&) = delete;
    std::string path;
    bool made = false;
    bool needed = false;
};

// A step that writes into the scratch folder (the journal, the last-known-
// good copy, a backup) failed, while the document itself is not affected:
// the failure becomes a warning naming the folder, with the step's own
// report as its detail.
int scratch_warning(const std::string& what, const std::string& doc, const std::string& file)
{
    std::string detail;
    if (get_wzerror()->is_error()) {
        detail = wzsysinfo_get();
        get_wzerror()->clear_last_error();
    }
    std::string folder = wz_dirname(file);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const int warned = wzwarning(WZErrC_FileWrite, loc(__LINE__),
                                 "Could not write the %s of %s in the folder %s; the document itself is not affected.",
                                 what.c_str(), doc.c_str(), folder.c_str());
    if (!detail.empty())
        wzsysinfo_append(loc(__LINE__), "%s", detail.c_str());
    return warned;
}

// A copy the program keeps for itself (a backup) stays writable by its
// owner, whatever mode the document it was made from has, so that it never
// stands in the way of a later rotation, copy or removal.
void make_owner_writable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

} // namespace

// How a save replaces the document D (after every step D still loads):
//  0. Changes no operation journalled go to the journal first, so undo keeps
//     them.
//  1. The whole text is made in memory; a failure here changes nothing.
//  2. D is hard-linked (or copied) to D.old; D still holds the old text.
//  3. The undo base is made when there is none yet.
//  4. The text is written to D.new, created exclusively (a link planted
//     there is never followed), synced, and renamed over D; the folder is
//     synced. D keeps its mode. This is the durable write, wz_write_file.
//  5. With verification, D is loaded into a separate database: on success
//     it is copied to the last-good copy (.lkg); on failure D.old goes back.
//  6. D.old becomes backup .bk0 (older backups move up one) or is deleted.
// Invariant: at every moment the name D holds the previous or the new text.
// A save that stops before step 4 is done removes the D.new and D.old it
// made. Steps 0, 5 (the copy) and 6 write into the scratch folder; when that
// fails the document is saved all the same and the failure is a warning
// naming the folder.
int WZDatabase::save(bool push, bool includeManual, bool validate)
{
    (void)includeManual; // chooses the external copies to push, which the cloud code adds
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    const std::string& doc = impl->m_completeFile;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.", doc.c_str());
    if (doc.empty())
        return WZErrC_ok;
    // Shown by the windows when the save lasts longer than a second.
    const WZAppStatusSetter status("Saving...", true, 1000000);
    const std::string newFile = get_cache_name(doc + C_NewExtension, false);
    const std::string oldFile = get_cache_name(doc + C_OldExtension, false);
    impl->m_appFileVersion = current_appfileversion();
    try {
        if (impl->m_lastPartialWrite > 0 && db_has_changed_since(impl->m_lastPartialWrite)) {
            // A step that cannot be undone: an undo rebuilds from the
            // journal and must not lose these changes.
            if (iswzwarn(catch_value([&] { return append_journal("", true); })))
                scratch_warning("journal", doc, impl->m_partialFile);
        }
        if (push) {
            impl->m_writeTime = WZDateUtils::now();
            impl->m_latestWrite.set_latest(impl->m_writeTime);
            impl->m_writeHost = WZApplication::get_hostname();
        }

        std::string text;
        {
            std::ostringstream os;
            WZDB_PASS(write(os, 0, false, "", -1));
            const std::string token = impl->m_dbIndex.get_token();
            if (!token.empty())
                WZDB_PASS(WZSerialisationEntry::write_tagged_field(
                    C_DlmtJournalMark, token + ":" + std::to_string(impl->m_dbIndex.size()), os));
            text = os.str();
        }

        PreviousText previous(oldFile);
        const bool hadPrevious = wz_file_exists(doc);
        if (hadPrevious) {
            if (::unlink(oldFile.c_str()) != 0 && errno != ENOENT)
                return wzerror(WZErrC_FileDelete, loc(__LINE__), "Could not delete %s", oldFile.c_str());
            previous.made = true;
            // A file system without hard links gets a copy; when neither can
            // be made (a folder that cannot be written) the save stops here,
            // naming the file it could not create.
            if (::link(doc.c_str(), oldFile.c_str()) != 0
                && iswzwarn(catch_value([&] { return wz_copy_file(doc, oldFile, true, true); }))) {
                get_wzerror()->clear_last_error();
                return wzwarnuser(WZErrC_FileCreate, loc(__LINE__), "Could not create the file %s", oldFile.c_str());
            }
        }

        if (impl->m_baseFile.empty() && (impl->m_dbIndex.size() == 0 || hadPrevious)) {
            // The undo base: the text before every transaction of the index
            // that it does not hold (all of them when it is the previous
            // text). The journal names it, so that only this journal's
            // replay takes it up again. Its name is recorded only once the
            // file is written.
            const std::string base = get_cache_name(doc, true) + C_BaseExtension;
            const bool fresh = impl->m_dbIndex.size() == 0;
            const int floor = fresh ? 0 : impl->m_dbIndex.get_undo_floor();
            WZWriteOptions baseOptions;
            baseOptions.keepMode = false;
            baseOptions.createFolder = true;
            if (fresh)
                WZDB_PASS(wz_write_file(base, text, baseOptions));
            else
                WZDB_PASS(wz_copy_file(oldFile, base, true, true));
            impl->m_baseFile = base;
            impl->m_baseIdentity = base_identity(base, floor);
            // A journal not yet started names it in its header.
            if (!impl->m_baseIdentity.empty() && has_partial("")) {
                std::ostringstream named;
                WZDB_PASS(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, impl->m_baseIdentity, named));
                named << C_ChunkEndLine;
                WZDB_PASS(wz_append_file(impl->m_partialFile, named.str()));
            }
        }

        WZWriteOptions docOptions;
        docOptions.tempName = newFile;
        docOptions.mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH; // as the umask allows
        docOptions.createFolder = true;
        docOptions.createSeverity = WZErrSeverityWarnUser;
        docOptions.writeSeverity = WZErrSeverityError;
        docOptions.renameSeverity = WZErrSeverityError;
        WZDB_PASS(wz_write_file(doc, text, docOptions));
        previous.needed = true;
        std::string().swap(text);

        if (use_save_validation() || validate) {
            const int verified = catch_value([&] { return verify(doc, impl->m_appType); });
            if (iswzerr(verified)) {
                wzlog()->log(C_CloudLog, "!Failed Validate");
                if (hadPrevious) {
                    wz_rename_file(oldFile, doc, true, true);
                    sync_dir(wz_dirname(doc));
                }
                wzsysinfo_append(loc(__LINE__), "Moved %s back to %s", oldFile.c_str(), doc.c_str());
                return wzerrorvalue();
            }
        }

        const WZDate now = WZDateUtils::now();
        if (impl->m_backupCount > 0 && (now - impl->m_lastBackup) > C_BackupInterval) {
            catch_value([&] { return claim_scratch_files(); });
            const std::string scratch = get_scratch_name(doc);
            int rotated = WZErrC_ok;
            for (int s = impl->m_backupCount - 1; s >= 0 && !iswzwarn(rotated); --s) {
                const std::string source = s > 0 ? scratch + ".bk" + std::to_string(s - 1) : oldFile;
                if (wz_file_exists(source))
                    rotated = catch_value(
                        [&] { return wz_rename_file(source, scratch + ".bk" + std::to_string(s), true, true); });
            }
            if (iswzwarn(rotated)) {
                // The previous text has nowhere to go; it is not left
                // beside the document, where the next open would find it.
                scratch_warning("backup", doc, scratch);
                catch_value([&] { return wz_delete_file(oldFile, false); });
            } else {
                make_owner_writable(scratch + ".bk0");
                impl->m_lastBackup = now;
            }
        } else {
            WZDB_PASS(wz_delete_file(oldFile, false));
        }

        WZDB_PASS(impl->m_dbIndex.mark_save());
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
        impl->m_lastFullWrite = impl->m_lastPartialWrite;
        // Pushing to the external copies joins here with the cloud code.
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::verify(const std::string& path, const std::string& appType) const
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    WZDatabase* scratch = create_verification_db(appType);
    scratch->set_scratch(true);
    const int loaded = catch_value([&] { return scratch->load(path, false, false, "", true, false, false, true); });
    delete scratch;
    if (iswzwarn(loaded)) {
        wzlog()->log(C_CloudLog, "@verify Failed");
        return wzerror(WZErrC_CorruptDatabase, loc(__LINE__), "Unable to load database %s.", path.c_str());
    }
    WZDatabase* self = const_cast<WZDatabase*>(this);
    catch_value([&] { return self->claim_scratch_files(); });
    // The file verified; a last-known-good copy that cannot be written
    // (the scratch folder is not writable) is a warning only.
    const std::string lastGood = get_scratch_name(impl->m_completeFile) + C_LastKnownGood;
    if (iswzwarn(catch_value([&] { return wz_copy_file(path, lastGood, true, true); })))
        return scratch_warning("last-known-good copy", impl->m_completeFile, lastGood);
    return WZErrC_ok;
}

int WZDatabase::save_snapshot(bool includeManual)
{
    const int kept = impl->m_backupCount;
    if (kept == 0)
        impl->m_backupCount = 10;
    impl->m_lastBackup.set_zero();
    int ret = WZErrC_ok;
    try {
        ret = save(true, includeManual, true);
    } catch (WZErrDetails& caught) {
        impl->m_backupCount = kept;
        wz_throw_on(caught, loc(__LINE__));
    }
    impl->m_backupCount = kept;
    WZDB_PASS(ret);
    impl->m_lastBackup.set_zero();
    return WZErrC_ok;
}

int WZDatabase::restore_snapshot(const std::string& snapshot, std::string& keptName)
{
    if (!wz_file_exists(snapshot))
        return wzwarning(WZErrC_FileOpen, loc(__LINE__), "Could not open %s.", snapshot.c_str());
    const std::string doc = impl->m_completeFile;
    keptName = get_scratch_name(doc) + ".bkc";
    if (keptName == snapshot)
        keptName += "1";
    try {
        // The current data, as the complete database text, goes aside first.
        {
            std::ostringstream os;
            WZDB_PASS(write(os, 0, true, "", -1));
            WZDB_PASS(write_text_file(keptName, os.str()));
        }
        WZDB_PASS(wz_copy_file(snapshot, doc, true, false));
        WZDB_PASS(unload());
        const int loaded = catch_value([&] { return load(doc, false, false, "", false, false, true, true); });
        if (iswzwarn(loaded)) {
            catch_value([&] { return unload(); });
            WZDB_PASS(wz_rename_file(keptName, doc, true, false));
            WZDB_PASS(load(doc, false, false, "", false, false, true, true));
            return wzwarning(WZErrC_FileOpen, loc(__LINE__), "Could not restore snapshot %s", snapshot.c_str());
        }
        mark_structure_change();
        WZDB_PASS(save(false, false, false));
        // Pushing to the external copies joins here with the cloud code.
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::save_as(const std::string& name, bool includeManual)
{
    const std::string oldDoc = impl->m_completeFile;
    const std::string oldIndex = impl->m_indexFile;
    const std::string oldBase = impl->m_baseFile;
    const std::string oldPartial = impl->m_partialFile;
    if (absolute_path(name) == absolute_path(oldDoc))
        return save(true, includeManual, true);
    const bool ownedBefore = scratch_files_owned();
    try {
        set_filename(name);
        if (get_scratch_name(oldDoc) == get_scratch_name(name)) {
            // The same file name: the scratch files (the journal among
            // them) keep their names and, when they were this document's,
            // go on being so under its new path.
            if (ownedBefore)
                WZDB_PASS(write_text_file(get_scratch_name(name) + C_OwnerExtension, absolute_path(name) + "\n"));
        } else {
            // What another document left under the new file name goes
            // aside before this document's journal takes the name.
            catch_value([&] { return claim_scratch_files(); });
        }
        if (!oldBase.empty())
            impl->m_baseFile = get_cache_name(name, true) + C_BaseExtension;
        WZDB_PASS(wz_create_dir(wz_dirname(impl->m_baseFile), true));
        if (wz_file_exists(oldIndex) && oldIndex != impl->m_indexFile)
            WZDB_PASS(wz_rename_file(oldIndex, impl->m_indexFile, true, true));
        if (!oldBase.empty() && wz_file_exists(oldBase) && oldBase != impl->m_baseFile)
            WZDB_PASS(wz_rename_file(oldBase, impl->m_baseFile, true, true));
        if (wz_file_exists(oldPartial) && oldPartial != impl->m_partialFile)
            WZDB_PASS(wz_rename_file(oldPartial, impl->m_partialFile, true, true));
        if (wz_file_exists(oldDoc))
            WZDB_PASS(wz_copy_file(oldDoc, impl->m_completeFile, true, true));
        WZDB_PASS(save(true, includeManual, true));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::clean_intermediate(bool keepPartial, bool clean)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    const std::string& doc = impl->m_completeFile;
    if (doc.empty())
        return WZErrC_ok;
    // The journal of this file name may belong to another document: it is
    // set aside, never deleted as this document's nor reported as its
    // left-over.
    if (!scratch_files_owned())
        catch_value([&] { return claim_scratch_files(); });
    const std::string newFile = doc + C_NewExtension;
    const std::string oldFile = doc + C_OldExtension;
    if (clean) {
        try {
            WZDB_PASS(wz_delete_file(newFile, false));
            WZDB_PASS(wz_delete_file(oldFile, false));
            if (!keepPartial) {
                if (!impl->m_partialFile.empty())
                    WZDB_PASS(wz_delete_file(impl->m_partialFile, false));
                impl->m_firstPartialWrite = true;
            }
            // The base goes with the history even when this run has not
            // named it yet: a base left behind would be taken up by a later
            // journal that it does not belong to.
            if (!impl->m_baseFile.empty())
                WZDB_PASS(wz_delete_file(impl->m_baseFile, false));
            WZDB_PASS(wz_delete_file(get_cache_name(doc, true) + C_BaseExtension, false));
            impl->m_baseFile.clear();
            impl->m_baseIdentity.clear();
            if (!impl->m_indexFile.empty())
                WZDB_PASS(wz_delete_file(impl->m_indexFile, false));
            impl->m_dbIndex.reset();
        } catch (WZErrDetails& caught) {
            wz_throw_on(caught, loc(__LINE__));
        }
        return WZErrC_ok;
    }
    return check_intermediate(keepPartial, true);
}

int WZDatabase::check_intermediate(bool keepPartial, bool saveFiles)
{
    const std::string& doc = impl->m_completeFile;
    // Another document's journal of this file name is set aside, never
    // reported as this document's left-over.
    if (!scratch_files_owned())
        catch_value([&] { return claim_scratch_files(); });
    std::vector<std::string> checked;
    if (saveFiles)
        checked = {doc + C_NewExtension, doc + C_OldExtension};
    if (!keepPartial) {
        checked.push_back(impl->m_partialFile);
        checked.push_back(impl->m_indexFile);
    }
    for (const std::string& file : checked)
        if (!file.empty() && wz_file_exists(file))
            return wzerror(WZErrC_Intermediate, loc(__LINE__), "File %s exists with main database.", file.c_str());
    return WZErrC_ok;
}

// A save killed before its end leaves D.new and D.old beside a document that
// still loads, and the journal holds every operation completed since: a
// D.old that is a second name of D (the save's hard link) is removed, and
// anything else at those names is moved to the aside folder of the scratch
// files (a link is removed, never followed). Each with a warning.
void WZDatabase::set_aside_leftovers()
{
    const std::string& doc = impl->m_completeFile;
    for (const std::string& file : {doc + C_NewExtension, doc + C_OldExtension}) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0)
            continue;
        if (same_file(file, doc) || !S_ISREG(info.st_mode)) {
            if (::unlink(file.c_str()) == 0)
                wzwarning(WZErrC_Intermediate, loc(__LINE__),
                          "An interrupted save left %s beside %s; it held nothing else and was removed.",
                          file.c_str(), doc.c_str());
            continue;
        }
        const std::string asideDir = wz_dirname(get_scratch_name(doc)) + C_AsideFolder;
        const std::string to = free_aside_name(asideDir, wz_filename(file));
        if (iswzwarn(catch_value([&] { return wz_rename_file(file, to, false, true); }))) {
            get_wzerror()->clear_last_error();
            wzwarning(WZErrC_Intermediate, loc(__LINE__),
                      "An interrupted save left %s beside %s; it could not be moved to %s.", file.c_str(),
                      doc.c_str(), to.c_str());
        } else {
            wzwarning(WZErrC_Intermediate, loc(__LINE__),
                      "An interrupted save left %s beside %s; it was moved to %s.", file.c_str(), doc.c_str(),
                      to.c_str());
        }
    }
}

// ---------------------------------------------------------------- loading

// ---------------------------------------------------------------- journal

int WZDatabase::save_partial(const std::string& name)
{
    return append_journal(name, !name.empty());
}

int WZDatabase::append_journal(const std::string& name, bool transaction)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    const std::string& journal = impl->m_partialFile;
    try {
        // A new journal is this document's: the scratch files of its file
        // name are claimed first, so that opening it again replays it.
        if (impl->m_firstPartialWrite)
            catch_value([&] { return claim_scratch_files(); });
        WZDB_PASS(wz_create_dir(wz_dirname(journal), true));
        // The chunk is made whole in memory and appended in one write that
        // is on the disk before the operation counts as completed. Each
        // chunk, and the header, ends with its own line: a replay leaves out
        // a chunk that a kill cut short.
        std::ostringstream chunk;
        const long since = impl->m_lastPartialWrite;
        if (impl->m_firstPartialWrite && since != 0) {
            chunk << C_DlmtDBIdentifier << '\n';
            WZDB_PASS(WZSerialisationEntry::write_tagged_field(C_DlmtVersion, chunk, "%d",
                                                               impl->m_databaseFileVersion));
            if (!impl->m_baseIdentity.empty())
                WZDB_PASS(WZSerialisationEntry::write_tagged_field(C_DlmtUndoBase, impl->m_baseIdentity, chunk));
            chunk << C_ChunkEndLine;
        }
        const int transactions = impl->m_dbIndex.size();
        WZDB_PASS(write_chunk(chunk, since, false, name, transaction, -1));
        // A flush that found nothing to write appends nothing.
        if (chunk.tellp() == 0) {
            impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
            return WZErrC_ok;
        }
        chunk << C_ChunkEndLine;
        // The undo index recorded the transaction first, so that a kill
        // between the two appends leaves an index entry the journal lacks
        // (which the replay discards); the undone transactions it discards
        // are written only once the chunk is in the journal.
        WZDB_PASS(wz_append_file(journal, chunk.str()));
        if (impl->m_dbIndex.size() != transactions)
            WZDB_PASS(impl->m_dbIndex.finish_transaction());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    impl->m_firstPartialWrite = false;
    return WZErrC_ok;
}

bool WZDatabase::has_partial(const std::string& name) const
{
    const std::string journal = name.empty() ? impl->m_partialFile : partial_name(name);
    return !journal.empty() && wz_file_exists(journal);
}

int WZDatabase::remove_partial(const std::string& name)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    if (!name.empty()) {
        const std::string journal = partial_name(name);
        WZDB_PASS(wz_delete_file(journal, false));
        if (journal == impl->m_partialFile)
            impl->m_firstPartialWrite = true;
        return WZErrC_ok;
    }
    if (impl->m_completeFile.empty())
        return WZErrC_ok;
    WZDB_PASS(wz_delete_file(impl->m_partialFile, false));
    impl->m_firstPartialWrite = true;
    return WZErrC_ok;
}

int WZDatabase::load_partial(bool skipSaved)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, loc(__LINE__), "Database file %s not loaded.",
                       impl->m_completeFile.c_str());
    if (impl->m_completeFile.empty() || !wz_file_exists(impl->m_partialFile))
        return WZErrC_ok;
    const std::string& journal = impl->m_partialFile;
    try {
        WZDB_PASS(impl->m_dbIndex.load(!impl->m_readOnly));
        // The document's own mark is the truth about what it holds when it
        // belongs to this history.
        const size_t colon = impl->m_savedMark.rfind(':');
        if (skipSaved && colon != std::string::npos && colon > 0
            && impl->m_savedMark.compare(0, colon, impl->m_dbIndex.get_token()) == 0) {
            const int held = wz_string_to_int(impl->m_savedMark.substr(colon + 1), -1);
            if (held >= 0)
                impl->m_dbIndex.set_saved_count(held);
        }
        std::ifstream file(journal, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return wzerror(WZErrC_CorruptPartial, loc(__LINE__), "Could not open the file %s", journal.c_str());
        std::ostringstream whole;
        whole << file.rdbuf();
        file.close();
        std::string text = whole.str();
        // A chunk after the last end line was cut short by a kill: its
        // operation never completed, so it is left out, and cut off the file
        // so that the next chunk starts on a line of its own. (A journal of
        // an older build has no end lines and is read whole.)
        const size_t end = text.rfind("\n" + C_ChunkEndLine);
        if (end != std::string::npos && end + 1 + C_ChunkEndLine.size() < text.size()) {
            text.resize(end + 1 + C_ChunkEndLine.size());
            if (!impl->m_readOnly && ::truncate(journal.c_str(), static_cast<off_t>(text.size())) != 0)
                wzwarning(WZErrC_FileWrite, loc(__LINE__), "Could not cut the unfinished end off %s",
                          journal.c_str());
        }
        std::istringstream in(text);
        const int ret = read(in, true, skipSaved);
        WZDB_PASS(ret);
        // Operations the undo index recorded but whose chunk the journal
        // lacks never completed: they are neither replayed nor offered.
        if (ret != WZErrC_okDelete) {
            WZDB_PASS(impl->m_dbIndex.discard_missing(impl->m_journalIds, !impl->m_readOnly));
            for (const auto& extra : impl->m_journalExtra)
                WZDB_PASS(impl->m_dbIndex.add_from_journal(extra.first, extra.second, !impl->m_readOnly));
        }
        if (ret == WZErrC_okDelete && !impl->m_readOnly) {
            WZDB_PASS(wz_delete_file(journal, false));
            impl->m_firstPartialWrite = true;
        }
        mark_changed(loc(__LINE__), true);
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

// A journal that could not be replayed is kept beside itself under a new
// name, never deleted: it holds every operation completed since the last
// full save. The undo history built on it goes with it.
int WZDatabase::set_aside_journal()
{
    const std::string& journal = impl->m_partialFile;
    // The replay stopped before the database record that carries the next
    // free id: ids are kept above every object it did add, so that no new
    // object takes the id of one.
    for (int i = 0; i < impl->m_object.size(); ++i) {
        const int id = impl->m_object[i]->get_id();
        if (id >= impl->m_uniqueId && id < INT_MAX)
            impl->m_uniqueId = id + 1;
    }
    if (impl->m_readOnly) {
        // A viewer leaves the writer's files as they are; only its own
        // history, which no longer matches what it shows, goes.
        impl->m_dbIndex.reset();
        return wzwarning(WZErrC_CorruptPartial, loc(__LINE__),
                         "The journal %s could not be replayed; the document was opened read-only with what could "
                         "be read.",
                         journal.c_str());
    }
    std::string aside = journal + ".unreplayed";
    for (int n = 1; wz_file_exists(aside); ++n)
        aside = journal + ".unreplayed" + std::to_string(n);
    catch_value([&] { return wz_rename_file(journal, aside, false, false); });
    impl->m_firstPartialWrite = true;
    if (!impl->m_indexFile.empty())
        catch_value([&] { return wz_delete_file(impl->m_indexFile, false); });
    if (!impl->m_baseFile.empty()) {
        catch_value([&] { return wz_delete_file(impl->m_baseFile, false); });
        impl->m_baseFile.clear();
    }
    impl->m_baseIdentity.clear();
    impl->m_dbIndex.reset();
    mark_changed(loc(__LINE__), true);
    // The whole state, with what was replayed, starts the new journal (a
    // write since 0: every record, no transaction line, so no undo takes it
    // away): undoing a later operation rebuilds from the document and the
    // journal, and neither would hold it otherwise.
    impl->m_lastPartialWrite = 0;
    catch_value([&] { return append_journal("", false); });
    if (impl->m_lastPartialWrite == 0)
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    return wzwarning(WZErrC_CorruptPartial, loc(__LINE__),
                     "The journal of %s could not be replayed; it was kept as %s and the document opened with what "
                     "could be read.",
                     impl->m_completeFile.c_str(), aside.c_str());
}

int WZDatabase::load_base()
{
    try {
        WZDB_PASS(save_partial(""));
        std::unordered_map<int, long> stamps;
        stamps.reserve(static_cast<size_t>(impl->m_object.size()));
        for (int i = 0; i < impl->m_object.size(); ++i)
            stamps.emplace(impl->m_object[i]->get_id(), impl->m_object[i]->get_last_update());
        WZDB_PASS(clear_containers());
        impl->m_object.clear();
        impl->m_isLoaded = false;
        impl->m_isResolved = false;
        const std::string base = impl->m_baseFile.empty() ? impl->m_completeFile : impl->m_baseFile;
        std::ifstream file(base, std::ios::in | std::ios::binary);
        if (!file.is_open())
            return wzwarnuser(WZErrC_FileOpen, loc(__LINE__), "Could not open the file %s", base.c_str());
        const int readRet = catch_value([&] { return read(file, false, false); });
        if (iswzwarn(readRet)) {
            wzuserinfo_set("%s contains invalid data.", base.c_str());
            get_wzerror()->perform_action();
        }
        file.close();
        impl->m_isLoaded = true;
        WZDB_PASS(load_partial(false));
        for (int i = 0; i < impl->m_object.size(); ++i) {
            const auto it = stamps.find(impl->m_object[i]->get_id());
            if (it != stamps.end())
                impl->m_object[i]->restore_update(it->second);
        }
        WZDB_PASS(initialise(true));
        // The rebuilt state is exactly what the journal holds.
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::undo_redo(bool undo)
{
    if (undo ? !can_undo() : !can_redo())
        return WZErrC_ok;
    // The index file belongs to the document's writer: a read-only viewer
    // that marked a transaction undone there would make the writer's next
    // open skip it.
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    try {
        // Changes not yet in the journal (saved without a named operation)
        // are journalled first as a step that cannot be undone, so that the
        // rebuild keeps them; undo never reaches past such a step.
        WZDB_PASS(journal_pending());
        if (undo ? !can_undo() : !can_redo())
            return WZErrC_ok;
        // The rebuild begins by emptying the database: a base that cannot be
        // read is found before anything changes, so the document stays.
        const std::string& base = impl->m_baseFile.empty() ? impl->m_completeFile : impl->m_baseFile;
        if (!QFileInfo(QString::fromStdString(base)).isReadable())
            return wzwarnuser(WZErrC_FileOpen, loc(__LINE__), "Could not open the file %s", base.c_str());
        if (first_object(base).empty()) {
            const int damaged = wzwarnuser(WZErrC_NotADatabase, loc(__LINE__), "%s contains invalid data.",
                                           base.c_str());
            wzuserinfo_set("%s contains invalid data.", base.c_str());
            return damaged;
        }
        WZDB_PASS(undo ? impl->m_dbIndex.undo() : impl->m_dbIndex.redo());
        WZDB_PASS(load_base());
        // The next full save writes the rebuilt state; the journal already
        // holds it, so the mark is not a change still to be journalled.
        mark_changed(loc(__LINE__), true);
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
        // Pushing to the external copies joins here with the cloud subsystem.
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::journal_pending()
{
    if (!impl->m_isLoaded || impl->m_readOnly || impl->m_completeFile.empty()
        || !db_has_changed_since(impl->m_lastPartialWrite))
        return WZErrC_ok;
    WZDB_PASS(append_journal("", true));
    return WZErrC_ok;
}

int WZDatabase::undo()
{
    return undo_redo(true);
}

int WZDatabase::redo()
{
    return undo_redo(false);
}

bool WZDatabase::can_undo() const { return impl->m_dbIndex.can_undo(); }
bool WZDatabase::can_redo() const { return impl->m_dbIndex.can_redo(); }
std::string WZDatabase::get_undo_operation() const { return impl->m_dbIndex.get_undo_operation(); }
std::string WZDatabase::get_redo_operation() const { return impl->m_dbIndex.get_redo_operation(); }

int WZDatabase::load(const std::string& name, bool readOnly, bool create, const std::string& templateName,
                     bool keepPartial, bool replayPartial, bool clean, bool skipClean, bool removeLeftovers)
{
    const std::string expectedType = impl->m_appType;
    if (impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseAlreadyLoaded, loc(__LINE__), "Database file %s already loaded.",
                       impl->m_completeFile.c_str());
    set_filename(name);
    impl->m_readOnly = readOnly;
    const std::string& doc = impl->m_completeFile;
    if (doc.empty()) {
        impl->m_isLoaded = true;
        WZDB_PASS(initialise(true));
        return WZErrC_ok;
    }
    try {
        bool fromTemplate = false;
        if (!path_taken(doc)) {
            if (create && !templateName.empty()) {
                WZDB_PASS(wz_copy_file(templateName, doc, false, true));
                fromTemplate = true;
            } else if (create) {
                return this->create(doc, false);
            } else {
                return wzwarnuser(WZErrC_FileOpen, loc(__LINE__), "The file %s does not exist.", doc.c_str());
            }
        }
        // What an interrupted save left beside D (D.new, D.old) is looked
        // at once D has been read: only a D that does not load stops the
        // open for it.
        const bool checkLeftovers = !skipClean && !readOnly && !clean && !removeLeftovers;
        if (!skipClean && !readOnly) {
            if (removeLeftovers) {
                for (const std::string& file : {doc + C_NewExtension, doc + C_OldExtension})
                    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
                        return wzerror(WZErrC_FileDelete, loc(__LINE__), "Could not delete %s", file.c_str());
            }
            if (clean)
                WZDB_PASS(clean_intermediate(keepPartial, true));
            else
                WZDB_PASS(check_intermediate(keepPartial || removeLeftovers, false));
        }

        std::ifstream file(doc, std::ios::in | std::ios::binary);
        const int readRet = file.is_open() ? catch_value([&] { return read(file, false, true); }) : WZErrC_ok;
        if (!file.is_open() || iswzwarn(readRet)) {
            const std::string leftover = checkLeftovers ? first_leftover(doc) : std::string();
            if (!leftover.empty()) {
                if (file.is_open())
                    get_wzerror()->clear_last_error(); // the read's report gives way to the question

                return wzerror(WZErrC_Intermediate, loc(__LINE__), "File %s exists with main database.",
                               leftover.c_str());
            }
        }
        if (!file.is_open())
            return wzwarnuser(WZErrC_FileOpen, loc(__LINE__), "Could not open the file %s", doc.c_str());
        if (iswzwarn(readRet)) {
            wzuserinfo_set("%s contains invalid data.", doc.c_str());
            return get_wzerror()->perform_action();
        }
        file.close();
        if (checkLeftovers)
            set_aside_leftovers();
        if (removeLeftovers)
            replayPartial = true;
        impl->m_isLoaded = true;
        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
        impl->m_lastFullWrite = impl->m_lastPartialWrite;

        if (replayPartial && has_partial("")) {
            if (!scratch_files_owned()) {
                // Never replay another document's journal over this one
                // (nor, read-only, move the other document's files).
                if (!readOnly)
                    catch_value([&] { return claim_scratch_files(); });
            } else {
                const int replayed = catch_value([&] { return load_partial(true); });
                if (iswzwarn(replayed)) {
                    set_aside_journal();
                } else {
                    impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
                    // The undo base that the journal names lies before its
                    // transactions, while the document already holds those
                    // its last save wrote: undo goes on rebuilding from that
                    // base, so it can still undo them. Any other base file
                    // (left by another journal, or changed since) is not
                    // taken; undo then rebuilds from the document and does
                    // not reach the transactions the document holds.
                    const std::string base = get_cache_name(doc, true) + C_BaseExtension;
                    const int floor = identity_floor(impl->m_journalBase);
                    if (impl->m_baseFile.empty() && has_partial("") && floor >= 0
                        && base_identity(base, floor) == impl->m_journalBase && !first_object(base).empty()) {
                        impl->m_baseFile = base;
                        impl->m_baseIdentity = impl->m_journalBase;
                        impl->m_dbIndex.set_undo_floor(floor);
                    } else if (impl->m_baseFile.empty()) {
                        impl->m_dbIndex.set_undo_floor(std::max(0, impl->m_dbIndex.get_last_save()));
                    }
                    // An undo or redo after the last save changed what the
                    // document holds: the replay over it cannot take that
                    // back, a rebuild from the base can.
                    if (!impl->m_baseFile.empty() && impl->m_dbIndex.saved_ones_changed()) {
                        WZDB_PASS(load_base());
                        mark_changed(loc(__LINE__), true);
                        impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
                    }
                }
            }
        }

        if (!expectedType.empty() && expectedType != impl->m_appType)
            return wzwarnuser(WZErrC_WrongAppType, loc(__LINE__), "%s is not a %s data file (it is a %s data file).",
                              doc.c_str(), expectedType.c_str(), impl->m_appType.c_str());
        WZDB_PASS(upgrade_appfileversion());
        WZDB_PASS(initialise(true));
        if (fromTemplate)
            WZDB_PASS(save(true, true, false));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::load(const std::string& name, bool create, const std::string& templateName, bool keepPartial,
                     bool replayPartial, bool clean)
{
    return load(name, false, create, templateName, keepPartial, replayPartial, clean, false);
}

int WZDatabase::read(const std::string& name, bool keepPartial, bool replayPartial)
{
    return load(name, true, false, "", keepPartial, replayPartial, false, false);
}

int WZDatabase::create(const std::string& name, bool overwrite)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, loc(__LINE__), "This database was opened read-only.");
    if (impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseAlreadyLoaded, loc(__LINE__), "Database file %s already loaded.",
                       impl->m_completeFile.c_str());
    set_filename(name);
    const std::string& doc = impl->m_completeFile;
    if (!doc.empty() && path_taken(doc) && !overwrite)
        return wzwarnuser(WZErrC_FileExists, loc(__LINE__), "The file %s already exists", doc.c_str());
    catch_value([&] { return clean_intermediate(false, true); });
    impl->m_isLoaded = true;
    try {
        WZDB_PASS(initialise(true));
        WZDB_PASS(save(true, true, false));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, loc(__LINE__));
    }
    return WZErrC_ok;
}

int WZDatabase::initialise(bool flag)
{
    WZDB_PASS(resolve_containers());
    // With flag a spec or query that does not parse leaves its warning
    // pending and the load goes on; without, the first one stops it.
    WZDB_PASS(parse_objectspecs(flag));
    WZDB_PASS(apply_objectspecs());
    WZDB_PASS(parse_queries(flag));
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "The start-up scripts",
                                   [&] { return run_trigger_script(WZDBObject::C_StartupTrigger); });
    const int feature = update_feature(impl->m_featureCount);
    if (feature != impl->m_featureCount) {
        impl->m_featureCount = feature;
        mark_changed(WZDB_HERE, true);
    }
    return WZErrC_ok;
}

int WZDatabase::unload()
{
    if (is_script_running())
        return wzwarning(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                         "%s cannot be closed while a script runs.", impl->m_completeFile.c_str());
    if (!impl->m_readOnly)
        WZDB_PASS(clean_intermediate(false, true));
    WZDB_PASS(clear_containers());
    impl->m_object.clear();
    impl->m_isLoaded = false;
    impl->m_isResolved = false;
    impl->m_completeFile.clear();
    impl->m_partialFile.clear();
    impl->m_baseFile.clear();
    impl->m_indexFile.clear();
    return WZErrC_ok;
}

int WZDatabase::replace_file(const std::string& text)
{
    const std::string doc = impl->m_completeFile;
    WZDB_PASS(unload());
    std::istringstream is(text);
    const int readRet = catch_value([&] { return read(is, false, false); });
    if (iswzwarn(readRet)) {
        catch_value([&] { return unload(); });
        get_wzerror()->clear_last_error();
        WZDB_PASS(load(doc, false, false, "", false, false, true, false));
        // The document holds the file's data again, but the replacement did
        // not happen: the caller must see a failure.
        return wzwarning(WZErrC_DatabaseNotLoaded, loc(__LINE__),
                         "The replacement text is not a database; %s was loaded again.", doc.c_str());
    }
    set_filename(doc);
    impl->m_isLoaded = true;
    impl->m_lastPartialWrite = WZUpdateCounter::get_counter(true);
    impl->m_firstPartialWrite = true;
    impl->m_lastFullWrite = impl->m_lastPartialWrite;
    WZDB_PASS(initialise(true));
    return WZErrC_ok;
}
