#include "LibDatabase/db/wzdatabase.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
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
#include <atomic>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

// ---------------------------------------------------------------- codes

// The engine's codes, registered in this order after the core library's;
// the edit-lock codes follow the database's.
int WZDatabase::WZErrC_NotADatabase = get_wzerror()->allocate_code("WZErrC_NotADatabase",
                                                                   "The specified file is not a WZDatabase file.");
int WZDatabase::WZErrC_InvalidDatabaseVersion = get_wzerror()->allocate_code(
    "WZErrC_InvalidDatabaseVersion", "The database file version is not recognised.");
int WZDatabase::WZErrC_NewerAppVersion = get_wzerror()->allocate_code(
    "WZErrC_NewerAppVersion", "The database file was written with a newer version of the app.");
int WZDatabase::WZErrC_ObjectIdNotFound = get_wzerror()->allocate_code(
    "WZErrC_ObjectIdNotFound", "Could not find the specified object ID in the database.");
int WZDatabase::WZErrC_CorruptDatabase = get_wzerror()->allocate_code("WZErrC_CorruptDatabase",
                                                                      "Corrupt database file.");
int WZDatabase::WZErrC_CorruptPartial = get_wzerror()->allocate_code("WZErrC_CorruptPartial",
                                                                     "Corrupt database session file.");
int WZDatabase::WZErrC_Intermediate = get_wzerror()->allocate_code("WZErrC_Intermediate",
                                                                   "Some files still remain from last session.");
int WZDatabase::WZErrC_DatabaseNotLoaded = get_wzerror()->allocate_code("WZErrC_DatabaseNotLoaded",
                                                                        "No database file loaded.");
int WZDatabase::WZErrC_DatabaseReadOnly = get_wzerror()->allocate_code("WZErrC_DatabaseReadOnly",
                                                                       "Database opened read-only.");
int WZDatabase::WZErrC_DatabaseAlreadyLoaded = get_wzerror()->allocate_code("WZErrC_DatabaseAlreadyLoaded",
                                                                            "Database file already loaded.");
int WZDatabase::WZErrC_WrongAppType = get_wzerror()->allocate_code("WZErrC_WrongAppType",
                                                                   "Database file for different application type.");
int WZDatabase::WZErrC_InvalidObjectSpec = get_wzerror()->allocate_code(
    "WZErrC_InvalidObjectSpec", "Cannot use that object spec with this type of object.");
int WZDatabase::WZErrC_UnfilledVariables = get_wzerror()->allocate_code("WZErrC_UnfilledVariables",
                                                                        "Not all variables have been filled in.");
int WZDatabase::WZErrC_ExtraVariables = get_wzerror()->allocate_code("WZErrC_ExtraVariables",
                                                                     "This object has extra un-needed variables.");
int WZDatabase::WZErrC_InvalidChild = get_wzerror()->allocate_code(
    "WZErrC_InvalidChild", "This object type cannot have a child of that type.");
int WZLockable::WZErrC_ObjectNotLocked = get_wzerror()->allocate_code(
    "WZErrC_ObjectNotLocked", "Attempting to edit a record that is not locked.");
int WZLockable::WZErrC_ObjectLocked = get_wzerror()->allocate_code("WZErrC_ObjectLocked",
                                                                   "The specified record is locked elsewhere.");

// ---------------------------------------------------------------- constants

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

const std::string WZDatabase::C_SpecTag = "OS";
const std::string WZDatabase::C_DefaultSpecName = "Default";
const std::string WZDatabase::C_TopLevelSpecName = "TopLevel";
const std::string WZDatabase::C_DefaultChildName = "Object";
const std::string WZDatabase::C_QueryTag = "QU";
const std::string WZDatabase::C_NoteTag = "NO";
const std::string WZDatabase::C_SystemReference = "SYSTEM";

using namespace wzdb_impl;

static WZObjectPreReg s_preRegWZDatabase("WZDatabase", &WZDatabase::create_wzobject);

// ---------------------------------------------------------------- life cycle

WZDatabase::WZDatabase(const std::string& appType)
    : WZDBObject()
    , impl(new Impl)
{
    set_defaults(true);
    set_filename("");
    impl->m_appType = appType;
}

WZDatabase::WZDatabase(const WZDatabase& other)
    : WZDBObject(other)
    , impl(new Impl)
{
    set_defaults(true);
    *this = other;
}

WZDatabase::~WZDatabase()
{
    // Before anything of this database dies: the thread's pass uses it,
    // and a save's files' steps may still write elsewhere (they read
    // nothing of it; what they made is not taken in any more).
    stop_recalc_thread();
    if (impl->m_saveJob != nullptr) {
        impl->m_saveJob->wait();
        impl->m_saveJob.reset();
    }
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
    impl->m_builtInSpecs.clear();
    impl->m_uniqueId = 0;
    impl->m_lastFullWrite = 0;
    impl->m_lastPartialWrite = 0;
    impl->m_firstPartialWrite = true;
    impl->m_lastStructureChange = 0;
    impl->m_names = WZDBNames();
    impl->m_baseFile.clear();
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
    impl->m_undoImages.clear();
    impl->m_unwrittenChunks.clear();
    impl->m_checker.set_defaults(true);
    impl->m_checker.set_database(this);
    impl->m_writeTime.set_blank();
    impl->m_writeClock.set_blank();
    impl->m_writeHost.clear();
    impl->m_newestStamp.set_blank();
    impl->m_external.clear();
    impl->m_pushDue = false;
    impl->m_pushRetry.succeeded();
    impl->m_syncState = 0;
    impl->m_noteURL.clear();
    impl->m_pauseBackground = false;
    {
        WZMutexLocker complete(&impl->m_completeMutex);
        impl->m_recalcComplete = false;
    }
    impl->m_noteActivated = false;
    if (get_ncontainers() == 0)
        register_containers();
    // No copy yet: nothing judges this document's clock.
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
    impl->m_names = other.impl->m_names;
    impl->m_baseFile = other.impl->m_baseFile;
    impl->m_readOnly = other.impl->m_readOnly;
    impl->m_backupCount = other.impl->m_backupCount;
    impl->m_appType = other.impl->m_appType;
    impl->m_loadID = other.impl->m_loadID;
    impl->m_databaseFileVersion = other.impl->m_databaseFileVersion;
    impl->m_dbIndex = other.impl->m_dbIndex;
    impl->m_writeTime = other.impl->m_writeTime;
    impl->m_writeClock = other.impl->m_writeClock;
    impl->m_newestStamp = other.impl->m_newestStamp;
    impl->m_writeHost = other.impl->m_writeHost;
    impl->m_external = other.impl->m_external; // the copies' bookkeeping, without handles
    impl->m_appFileVersion = other.impl->m_appFileVersion;
    impl->m_featureCount = other.impl->m_featureCount;
    impl->m_appRelease = other.impl->m_appRelease;
    impl->m_noteURL = other.impl->m_noteURL;
    impl->m_comment = other.impl->m_comment;
    // What it holds now is another document's: its code is not this one's.
    impl->m_codeOwner = wzdb_impl::new_code_owner();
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
           && impl->m_note == other.impl->m_note && impl->m_names.doc == other.impl->m_names.doc
           && impl->m_names.journal == other.impl->m_names.journal && impl->m_baseFile == other.impl->m_baseFile
           && impl->m_names.index == other.impl->m_names.index && impl->m_readOnly == other.impl->m_readOnly
           && impl->m_backupCount == other.impl->m_backupCount && impl->m_appType == other.impl->m_appType
           && impl->m_loadID == other.impl->m_loadID && impl->m_comment == other.impl->m_comment
           && impl->m_appFileVersion == other.impl->m_appFileVersion
           && impl->m_featureCount == other.impl->m_featureCount && impl->m_appRelease == other.impl->m_appRelease
           && impl->m_noteURL == other.impl->m_noteURL && impl->m_dbIndex == other.impl->m_dbIndex
           && impl->m_writeTime == other.impl->m_writeTime && impl->m_writeClock == other.impl->m_writeClock
           && impl->m_writeHost == other.impl->m_writeHost;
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
    d.add_entry("impl->m_names.doc", impl->m_names.doc);
    d.add_entry("impl->m_names.journal", impl->m_names.journal);
    d.add_entry("impl->m_baseFile", impl->m_baseFile);
    d.add_entry("impl->m_names.index", impl->m_names.index);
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
    d.add_entry("impl->m_writeClock", wzdb_date_text(impl->m_writeClock));
    d.add_entry("impl->m_writeHost", impl->m_writeHost);
    d.add_entry("impl->m_noteURL", impl->m_noteURL);
    d.write_heading("impl->m_dbIndex");
    impl->m_dbIndex.dump(d.get_stream(), d.get_indent() + 1);
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), d.get_indent() + 1);
}

// ---------------------------------------------------------------- objects

bool WZDatabase::is_loaded() const
{
    return impl->m_isLoaded;
}
bool WZDatabase::is_readonly() const
{
    return impl->m_readOnly;
}
int WZDatabase::get_nobjects() const
{
    return impl->m_object.size() + 1;
}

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
    if (id >= C_DefaultSpecId) {
        for (const auto& spec : impl->m_builtInSpecs)
            if (spec->get_id() == id)
                return spec.get();
    }
    return impl->m_object.find_value(id);
}

WZDBObject* WZDatabase::get_object_parent(int id) const
{
    const WZDBObject* object = get_object_by_id(id);
    return object ? get_object_by_id(object->get_parent_id()) : nullptr;
}

int WZDatabase::allocate_id()
{
    // The ids from C_DefaultSpecId up are the built-in specs'.
    if (impl->m_uniqueId >= C_DefaultSpecId)
        return wzerror(WZErrC_ArrayFull, WZ_HERE, "No object id left to allocate.");
    const int id = impl->m_uniqueId++;
    mark_changed(WZDB_HERE, true);
    return id;
}

int WZDatabase::get_unique_id() const
{
    return impl->m_uniqueId;
}

int WZDatabase::next_id() const
{
    return impl->m_uniqueId;
}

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
        return wzerror(WZErrC_NullPointer, WZ_HERE, "The supplied object was nullptr.");
    if (parent && containerTag.empty())
        return wzerror(WZErrC_NullPointer, WZ_HERE, "The container tag must be set if a parent is assigned.");
    if (parent && parent->get_id() < 0)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "The parent object of %d does not have a valid ID set (%d).",
                       object->get_id(), parent->get_id());
    const WZDepthGuard counted(impl->m_operationDepth);
    try {
        if (!operation.empty() && impl->outermost_operation())
            WZ_RETURN_ON_WARN(journal_pending());
        keep_before_image(*this);
        if (parent)
            keep_before_image(*parent);
        // Made no later than this clock is trusted (bound_clock): a
        // creation is the start every place of the object counts from.
        const WZDate now = bound_clock(WZDateUtils::now());
        // A new id is an object that did not exist before this operation.
        if (id < 0) {
            id = allocate_id();
            impl->m_undoImages.note_created(id);
        }
        // Made here now: with copies on other hosts, which hand out the
        // same ids, the creating host tells the objects apart.
        if (object->get_id() != id)
            object->set_create_host(impl->m_external.size() > 0 ? WZApplication::get_hostname() : std::string());
        object->set_id(id, now, true);
        if (parent) {
            // Without specs there is no first child slot to take a member
            // tag from: an empty member tag stays empty.
            object->set_parent(parent, containerTag, memberTag, this);
            WZDBContainerBase* container = parent->get_container(containerTag);
            if (container == nullptr)
                return wzerror(WZErrC_NullPointer, WZ_HERE, "The parent container tag %s could not be located.",
                               containerTag.c_str());
            WZ_RETURN_ON_WARN(container->add_object(object));
            if (WZDBContainerBase* all = get_container(C_DatabaseAllTag + containerTag))
                WZ_RETURN_ON_WARN(all->add_object(object));
            if (WZDBContainerBase* any = parent->get_container(""))
                WZ_RETURN_ON_WARN(any->add_object(object));
            parent->mark_changed(WZ_HERE, true);
            impl->m_lastStructureChange = parent->get_last_update();
        } else {
            object->set_parent_ptr(nullptr, this);
            mark_changed(WZ_HERE, true);
            impl->m_lastStructureChange = get_last_update();
        }
        impl->m_object.add(object, id);
        WZ_RETURN_ON_WARN(object->on_add());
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
                wz_throw_on(caught, WZ_HERE);
            }
            if (iswzwarn(ret)) {
                drop_child();
                WZ_RETURN_ON_WARN(ret);
            }
        }
        if (specId > 0 && object->uses_spec() && specId != object->get_specid()) {
            // A spec applied with a warning leaves it pending and the add
            // goes on; an error stops the add.
            const int applied = WZ_PASS_ON(WZ_CATCH_VALUE(apply_objectspec_to_db(object, specId, true)));
            if (iswzerr(applied))
                return applied;
        }
        WZ_RETURN_ON_WARN(apply_active_note(object));
        WZ_RETURN_ON_WARN(object->run_trigger_script(WZDBObject::C_CreateTrigger));
        if (!operation.empty())
            WZ_RETURN_ON_WARN(complete_operation(operation));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::extract_object(int id, WZDBObject*& copy, bool resolve)
{
    copy = nullptr;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    WZDBObject* object = impl->m_object.find_value(id);
    if (object == nullptr)
        return wzerror(WZErrC_ObjectIdNotFound, WZ_HERE, "Could not delete - Object ID %d not found.", id);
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
                return wzerror(WZLockable::WZErrC_ObjectLocked, WZ_HERE, "Could not lock for ID %d", -1);
    }
    // The ids being extracted, so that a cycle of parents in a file is
    // followed once and cannot recurse without end.
    if (!impl->m_extracting.insert(id).second)
        return WZErrC_ok;
    const LeaveWalk leave{impl->m_extracting, id};
    try {
        keep_before_image(object->get_parent() ? *object->get_parent() : *this);
        keep_before_image(*object);
        WZ_RETURN_ON_WARN(object->edit(-1, false));
        std::unique_ptr<WZDBObject> objectCopy(dynamic_cast<WZDBObject*>(object->clone_class()));
        if (!objectCopy)
            return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: objectCopy != nullptr");
        objectCopy->set_parent_ptr(nullptr, this);
        for (int i = impl->m_object.size() - 1; i >= 0; --i) {
            WZDBObject* child = impl->m_object[i];
            if (child->get_parent_id() != id || child->get_obj_state() == E_Deleted
                || impl->m_extracting.count(child->get_id()) != 0)
                continue;
            WZDBObject* childCopy = nullptr;
            WZ_RETURN_ON_WARN(extract_object(child->get_id(), childCopy, false));
            if (childCopy == nullptr)
                return wzerror(WZErrC_NullPointer, WZ_HERE, "Could not extract child object.");
            WZ_RETURN_ON_WARN(objectCopy->add_managed_child(childCopy));
        }
        WZDBObject* owner = object->get_parent() ? object->get_parent() : this;
        owner->mark_changed(WZ_HERE, true);
        impl->m_lastStructureChange = owner->get_last_update();
        WZ_RETURN_ON_WARN(object->on_remove());
        object->set_state(E_Deleted);
        WZ_RETURN_ON_WARN(object->commit());
        copy = objectCopy.release();
        if (resolve) {
            WZ_RETURN_ON_WARN(resolve_containers());
            WZ_RETURN_ON_WARN(update_vars(-1, true));
        }
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::delete_object(int id, const std::string& operation)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    const WZDepthGuard counted(impl->m_operationDepth);
    try {
        if (!operation.empty() && impl->outermost_operation())
            WZ_RETURN_ON_WARN(journal_pending());
        WZDBObject* copy = nullptr;
        WZ_RETURN_ON_WARN(extract_object(id, copy, false));
        delete copy;
        WZ_RETURN_ON_WARN(resolve_containers());
        for (int i = 0; i < impl->m_object.size(); ++i)
            impl->m_object[i]->remap_id(id, -1);
        remap_id(id, -1);
        if (!operation.empty())
            WZ_RETURN_ON_WARN(complete_operation(operation));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::complete_operation(const std::string& operation)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    // What the opening computes may be kept back (see begin_opening).
    if (impl->m_readOnly || !db_has_changed_since(impl->m_lastPartialWrite)
        || (impl->m_waitsForHeld && impl->m_opening))
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(save_partial(operation));
    return WZErrC_ok;
}

// The object that an edit, commit or revert names, in a loaded database:
// the database's own id names its record (its scripts, its note links).
int WZDatabase::find_for_edit(int id, WZDBObject*& object) const
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    object = id == get_id() ? const_cast<WZDatabase*>(this) : get_object_by_id(id);
    if (object == nullptr)
        return wzerror(WZErrC_ObjectIdNotFound, WZ_HERE, "Could not edit - Object ID %d not found.", id);
    return WZErrC_ok;
}

int WZDatabase::edit_object(int id, bool created, int lockId)
{
    WZDBObject* object = nullptr;
    WZ_RETURN_ON_WARN(find_for_edit(id, object));
    // An edit of an existing object starts the operation its commit names;
    // the edit of an object just created continues the operation that
    // added it, and while another edit is open its changes are pending.
    if (!created && impl->m_operationDepth == 0 && !object_edited())
        WZ_RETURN_ON_WARN(journal_pending());
    keep_before_image(*object);
    return object->edit(lockId, created);
}

int WZDatabase::commit_object(int id, const std::string& operation)
{
    WZDBObject* object = nullptr;
    WZ_RETURN_ON_WARN(find_for_edit(id, object));
    // The database record holds no variables, and its trigger would run the
    // edit trigger of every object of the document.
    if (object != this) {
        WZ_RETURN_ON_WARN(update_vars(id, true));
        WZ_RETURN_ON_WARN(object->run_trigger_script(WZDBObject::C_EditTrigger));
    }
    WZ_RETURN_ON_WARN(object->commit());
    if (!operation.empty())
        WZ_RETURN_ON_WARN(complete_operation(operation));
    return WZErrC_ok;
}

int WZDatabase::revert_object(int id)
{
    WZDBObject* object = nullptr;
    WZ_RETURN_ON_WARN(find_for_edit(id, object));
    const WZDepthGuard counted(impl->m_operationDepth);
    // The record's copy carries the next free id of when the edit began: an
    // id handed out since must not be handed out again.
    const int uniqueId = impl->m_uniqueId;
    WZ_RETURN_ON_WARN(object->revert());
    impl->m_uniqueId = std::max(impl->m_uniqueId, uniqueId);
    if (object->get_created())
        WZ_RETURN_ON_WARN(delete_object(id, "Cancel object creation"));
    return WZErrC_ok;
}

bool WZDatabase::object_edited() const
{
    if (is_edited())
        return true;
    for (int i = 0; i < impl->m_object.size(); ++i)
        if (impl->m_object[i]->is_edited())
            return true;
    return false;
}

int WZDatabase::resolve_containers()
{
    WZ_RETURN_ON_WARN(clear_containers());
    for (const auto& spec : impl->m_builtInSpecs)
        WZ_RETURN_ON_WARN(impl->m_objectSpec.add_object(spec.get()));
    for (int i = 0; i < impl->m_object.size(); ++i)
        WZ_RETURN_ON_WARN(impl->m_object[i]->clear_containers());
    // The containers of the two parent and tag pairs met last: most objects
    // share both with one of them (the records of a document come in runs
    // of one kind, or of two taking turns: a session, then its runs), so
    // each lookup is made once per run of them rather than once per object
    // (the set of containers does not change here, only what they hold).
    // The one met last is first.
    struct Slots
    {
        const WZDBObject* parent = nullptr;
        std::string tag;
        WZDBContainerBase* own = nullptr;
        WZDBContainerBase* all = nullptr;
        WZDBContainerBase* any = nullptr;
    };
    Slots recent[2];
    // The parent found last, by its id (the index does not change here).
    int lastParentId = -1;
    WZDBObject* lastParent = nullptr;
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        const int parentId = object->get_parent_id();
        // A top-level object read from a file belongs to this database too
        // (its scripts are looked up through its spec and the database).
        if (parentId < 0) {
            object->set_parent_ptr(nullptr, this);
            continue;
        }
        if (object->get_obj_state() == E_Deleted)
            continue;
        if (lastParent == nullptr || parentId != lastParentId) {
            lastParent = get_object_by_id(parentId);
            lastParentId = parentId;
        }
        WZDBObject* parent = lastParent;
        if (parent == nullptr) {
            // An orphan turns into a deleted record under the database.
            object->set_parent(this, "", "", this);
            object->set_state(E_Deleted);
            continue;
        }
        const std::string& tag = object->get_container_tag();
        if (recent[0].parent != parent || recent[0].tag != tag) {
            if (recent[1].parent != parent || recent[1].tag != tag) {
                recent[1].parent = parent;
                recent[1].tag = tag;
                recent[1].own = parent->get_container(tag);
                recent[1].all = get_container(C_DatabaseAllTag + tag);
                recent[1].any = parent->get_container("");
            }
            std::swap(recent[0], recent[1]);
        }
        const Slots& met = recent[0];
        if (met.own)
            WZ_RETURN_ON_WARN(met.own->add_object(object));
        if (met.all)
            WZ_RETURN_ON_WARN(met.all->add_object(object));
        if (met.any)
            WZ_RETURN_ON_WARN(met.any->add_object(object));
        object->set_parent_ptr(parent, this);
    }
    WZ_RETURN_ON_WARN(containers_resolved());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- restructuring

int WZDatabase::clone_object(int id, WZDBObject*& copy)
{
    copy = nullptr;
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    const WZDBObject* object = impl->m_object.find_value(id);
    if (object == nullptr)
        return WZErrC_ok;
    // A loop of parents (only a damaged file holds one) is followed once.
    impl->m_cloning.insert(id);
    const LeaveWalk leave{impl->m_cloning, id};
    try {
        std::unique_ptr<WZDBObject> objectCopy(dynamic_cast<WZDBObject*>(object->clone_class()));
        if (!objectCopy)
            return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not cast to WZDBObject.");
        for (int i = impl->m_object.size() - 1; i >= 0; --i) {
            const WZDBObject* child = impl->m_object[i];
            if (child->get_parent_id() != id || child->get_obj_state() == E_Deleted
                || impl->m_cloning.count(child->get_id()) != 0)
                continue;
            WZDBObject* childCopy = nullptr;
            WZ_RETURN_ON_WARN(clone_object(child->get_id(), childCopy));
            if (childCopy == nullptr)
                return wzerror(WZErrC_NullPointer, WZ_HERE, "Could not extract child object.");
            WZ_RETURN_ON_WARN(objectCopy->add_managed_child(childCopy));
        }
        copy = objectCopy.release();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::replace_object(int id, WZDBObject* object, const std::string& containerTag,
                               const std::string& memberTag, int specId, const std::string& operation)
{
    WZDBObject* old = get_object_by_id(id);
    if (old == nullptr)
        return wzwarning(WZErrC_Assert, WZ_HERE, "Assertion Failed: obj != nullptr");
    WZDBObject* parent = old->get_parent();
    const WZDepthGuard counted(impl->m_operationDepth);
    try {
        if (!operation.empty() && impl->outermost_operation())
            WZ_RETURN_ON_WARN(journal_pending());
        // The old object leaves the index at once but is deleted only once
        // the containers have been rebuilt without it, so that none of them
        // ever holds it deleted.
        std::unique_ptr<WZDBObject> removed(impl->m_object.extract_value(id));
        if (!removed)
            return wzerror(WZErrC_ArrayBounds, WZ_HERE, "Value not found.");
        struct DeleteAfterResolve
        {
            WZDatabase& db;
            std::unique_ptr<WZDBObject> old;
            bool resolved;
            ~DeleteAfterResolve()
            {
                if (!resolved) // on the way out of a failure, which is the one told
                    (void)WZ_CATCH_VALUE(db.resolve_containers());
            }
        } guard{*this, std::move(removed), false};
        WZ_RETURN_ON_WARN(add_object(object, parent, containerTag, memberTag, specId, operation, id));
        guard.resolved = true;
        WZ_RETURN_ON_WARN(resolve_containers());
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::change_id(WZDBObject& object, int newId)
{
    const int oldId = object.get_id();
    // Adding under an id in use would replace (and delete) its object.
    if (newId != oldId && (newId == get_id() || impl->m_object.find_value(newId) != nullptr))
        return wzerror(WZErrC_InvalidValue, WZ_HERE, "Could not renumber object %d: the id %d is in use.", oldId,
                       newId);
    WZDBObject* extracted = impl->m_object.extract_value(oldId);
    if (extracted == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: extObj != nullptr");
    // The ids are this document's own: the object and those that refer to
    // it keep their versions (a merge moves an object aside for another
    // device's object of the same id, which is no change of anyone's).
    extracted->take_id(newId);
    impl->m_object.add(extracted, newId);
    for (int i = 0; i < impl->m_object.size(); ++i)
        impl->m_object[i]->follow_id(oldId, newId);
    return WZErrC_ok;
}

int WZDatabase::merge_objects(int toId, int fromId)
{
    WZDBObject* to = get_object_by_id(toId);
    WZDBObject* from = get_object_by_id(fromId);
    if (to == nullptr || from == nullptr) {
        wzwarning(WZErrC_Assert, WZ_HERE,
                  to == nullptr ? "Assertion Failed: to != nullptr" : "Assertion Failed: from != nullptr");
        return WZErrC_ObjectIdNotFound;
    }
    // Merging an object into itself has nothing to fold: followed as written
    // it would delete the kept object and its children.
    if (to == from)
        return WZErrC_ok;
    // The merged object's children go to the kept one, so a kept object
    // below the merged one would become its own ancestor.
    if (is_ancestor(toId, fromId))
        return wzwarning(WZErrC_InvalidValue, WZ_HERE,
                         "Could not merge object %d into %d: the kept object lies below it.", fromId, toId);
    const WZDepthGuard counted(impl->m_operationDepth);
    try {
        if (impl->outermost_operation())
            WZ_RETURN_ON_WARN(journal_pending());
        WZ_RETURN_ON_WARN(to->append_values(*from, /*sourceParents=*/false, /*ownParents=*/false, /*overwrite=*/false));
        for (int i = 0; i < impl->m_object.size(); ++i)
            impl->m_object[i]->remap_id(fromId, toId);
        remap_id(fromId, toId);
        // The merged object stays under the id the index holds it by, so no
        // save writes a second record with the kept object's id.
        if (from->get_id() != fromId)
            from->set_id(fromId, from->get_create_time(), false);
        WZ_RETURN_ON_WARN(delete_object(fromId, "Merged object"));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::reparent(WZDBObject* object, WZDBObject* newParent, const std::string& memberTag)
{
    if (object == nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "The supplied object was nullptr.");
    const std::string tag = memberTag.empty() ? object->get_member_tag() : memberTag;
    object->set_parent(newParent, object->get_container_tag(), tag, this);
    WZ_RETURN_ON_WARN(resolve_containers());
    return WZErrC_ok;
}

// ---------------------------------------------------------------- specs, variables, scripts

WZDBChecker* WZDatabase::get_checker() const
{
    return &impl->m_checker;
}

int WZDatabase::update_vars(int id, bool recalc)
{
    const WZScriptWatch::Sweep sweep;
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        if (id < 0 || is_ancestor(object->get_id(), id))
            WZ_RETURN_ON_WARN(object->update_vars());
    }
    if (recalc)
        WZ_RETURN_ON_WARN(recalculate(E_RecalcPartial));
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

WZActionMgr* WZDatabase::get_actionmgr() const
{
    return impl->m_actionMgr;
}

void WZDatabase::set_actionmgr(WZActionMgr* manager)
{
    impl->m_actionMgr = manager;
}

void WZDatabase::set_scratch(bool scratch)
{
    impl->m_scratch = scratch;
}
bool WZDatabase::is_scratch() const
{
    return impl->m_scratch;
}
void WZDatabase::set_values_as_written(bool asWritten)
{
    impl->m_valuesAsWritten = asWritten;
}
bool WZDatabase::values_as_written() const
{
    return impl->m_valuesAsWritten;
}
bool WZDatabase::is_script_running() const
{
    return WZScriptWatch::running();
}

int WZDatabase::count_script_address()
{
    return impl->m_scriptAddresses++;
}

long long WZDatabase::code_owner() const
{
    return impl->m_codeOwner;
}

long long wzdb_impl::new_code_owner()
{
    static std::atomic<long long> last{0};
    return ++last;
}

// A script or expression stopped by its time limit is remembered for one
// document session: opening (or closing) a document forgets them, so a
// slow but finite script runs again once its document is opened again; a
// script engine that failed to start is tried again then too. A scratch
// copy runs no script and leaves them alone.
void wzdb_impl::forget_stopped_scripts(const WZDatabase& db)
{
    if (db.is_scratch())
        return;
    WZScriptWatch::forget_stopped();
    WZScriptWorker::forget_failed_start();
}

// ---------------------------------------------------------------- notes

int WZDatabase::get_nnotes() const
{
    return impl->m_note.m_object.size();
}

WZDBNote* WZDatabase::get_note_no(int index) const
{
    return impl->m_note.m_object.get(index);
}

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
        WZ_RETURN_ON_WARN(resolve_containers());
    } else {
        WZ_RETURN_ON_WARN(delete_note(active->get_id()));
    }
    return WZErrC_ok;
}

int WZDatabase::add_note(const std::string& text)
{
    auto note = std::make_unique<WZDBNote>();
    note->set_text(text);
    WZ_RETURN_ON_WARN(add_object(note.release(), this, C_NoteTag, "", -1, "Add note", -1));
    WZ_RETURN_ON_WARN(resolve_containers());
    return WZErrC_ok;
}

int WZDatabase::delete_note(int id)
{
    WZ_RETURN_ON_WARN(delete_object(id, "Delete note"));
    return WZErrC_ok;
}

int WZDatabase::delete_script(int objectId, int index, const std::string& operation)
{
    WZDBObject* object = nullptr;
    WZ_RETURN_ON_WARN(find_for_edit(objectId, object));
    if (object->get_script_no(index) == nullptr)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(edit_object(objectId, /*created=*/false, -1));
    // From here the edit is ended on every way out: committed, or reverted
    // so that the object is neither left locked nor half changed.
    try {
        int ret = WZ_PASS_ON(object->remove_script(index));
        if (!iswzwarn(ret)) {
            object->mark_changed(WZ_HERE, true);
            ret = WZ_PASS_ON(commit_object(objectId, operation));
        }
        if (iswzwarn(ret)) {
            if (object->is_edited())
                (void)WZ_CATCH_VALUE(revert_object(objectId)); // the commit's failure is the one told
            return ret;
        }
    } catch (WZErrDetails& caught) {
        if (object->is_edited())
            (void)WZ_CATCH_VALUE(revert_object(objectId)); // the record caught is the one told
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

WZDBNote* WZDatabase::get_note_id(int id)
{
    return dynamic_cast<WZDBNote*>(get_object_by_id(id));
}

const std::string& WZDatabase::get_noteurl() const
{
    return impl->m_noteURL;
}

void WZDatabase::set_noteurl(const std::string& noteUrl)
{
    if (impl->m_noteURL == noteUrl)
        return;
    impl->m_noteURL = noteUrl;
    mark_changed(WZ_HERE, true);
}

std::vector<std::string> WZDatabase::get_noteurls() const
{
    return wz_tokenise(impl->m_noteURL, ',');
}

// ---------------------------------------------------------------- header

int WZDatabase::get_file_version() const
{
    return impl->m_databaseFileVersion;
}
int WZDatabase::get_appfileversion() const
{
    return impl->m_appFileVersion;
}
const std::string& WZDatabase::get_app_release() const
{
    return impl->m_appRelease;
}
const std::string& WZDatabase::get_comment() const
{
    return impl->m_comment;
}
void WZDatabase::set_comment(const std::string& comment)
{
    impl->m_comment = comment;
}
const std::string& WZDatabase::get_app_type() const
{
    return impl->m_appType;
}
int WZDatabase::get_loadid() const
{
    return impl->m_loadID;
}
void WZDatabase::set_loadid(int loadId)
{
    impl->m_loadID = loadId;
}
int WZDatabase::get_backup_count() const
{
    return impl->m_backupCount;
}

int WZDatabase::set_backup_count(int count)
{
    impl->m_backupCount = count;
    return wzparam()->set_system_value(C_BackupsKey, std::to_string(count));
}

bool WZDatabase::get_autosave() const
{
    return impl->m_autosave;
}

int WZDatabase::set_autosave(bool autosave)
{
    impl->m_autosave = autosave;
    return wzparam()->set_system_value(C_AutoSaveKey, autosave ? "1" : "0");
}

const WZDate& WZDatabase::get_last_write() const
{
    return impl->m_writeTime;
}
const std::string& WZDatabase::get_write_host() const
{
    return impl->m_writeHost;
}
const WZDate& WZDatabase::get_latest_write() const
{
    return impl->m_latestWrite;
}

namespace {

// The tick by which a stamp follows the newest one seen when the clock is
// behind it: 1 to 1000 microseconds, fixed for a host name (FNV-1a), so
// that two hosts that have seen the same newest stamp and change the same
// object before seeing each other's change stamp it differently, and every
// merge keeps the same one of the two, not each host its own.
int host_tick(const std::string& host)
{
    return 1 + static_cast<int>(WZCrytpo::fnv1a64(host.data(), host.size()) % 1000u);
}

} // namespace

WZDate WZDatabase::stamp_change(WZDate* clock)
{
    const WZDate now = WZDateUtils::now();
    WZDate stamp = bound_clock(now);
    if (impl->m_newestStamp.is_ok() && stamp < impl->m_newestStamp)
        stamp = impl->m_newestStamp + WZDuration(0, 0, host_tick(WZApplication::get_hostname()));
    impl->m_newestStamp = stamp;
    if (clock != nullptr)
        *clock = now;
    return stamp;
}

void WZDatabase::see_stamps()
{
    impl->see_stamp(get_modify_time());
    impl->see_stamp(impl->m_writeTime);
    impl->see_stamp(impl->m_latestWrite);
}

const WZDate& WZDatabase::get_last_backup() const
{
    return impl->m_lastBackup;
}
const WZDBIndex& WZDatabase::get_dbindex() const
{
    return impl->m_dbIndex;
}

bool WZDatabase::db_has_changed_since(long counter) const
{
    // Every change stamp is a value the process-wide counter has had: while
    // it has not moved past the mark, no object can have changed, and the
    // whole document need not be walked (an undo or redo asks this first).
    if (counter >= WZUpdateCounter::get_counter(false))
        return false;
    if (has_changed_since(counter))
        return true;
    for (int i = 0; i < impl->m_object.size(); ++i)
        if (impl->m_object[i]->has_changed_since(counter))
            return true;
    return false;
}

bool WZDatabase::needs_save() const
{
    if (impl->m_waitsForHeld && (impl->m_opening || (impl->m_openedAt >= 0 && !db_has_changed_since(impl->m_openedAt))))
        return false;
    return db_has_changed_since(impl->m_lastFullWrite);
}

void WZDatabase::begin_opening()
{
    impl->m_opening = true;
    impl->m_openedAt = -1;
}

void WZDatabase::end_opening()
{
    if (!impl->m_opening)
        return;
    impl->m_opening = false;
    if (impl->m_waitsForHeld)
        impl->m_openedAt = WZUpdateCounter::get_counter(false);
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

long WZDatabase::get_last_structure_change() const
{
    return impl->m_lastStructureChange;
}

// ---------------------------------------------------------------- names

std::string WZDatabase::get_scratch_name(const std::string& name)
{
    return WZDBFileSet::scratch_name(name);
}

std::string WZDatabase::partial_name(const std::string& name)
{
    return WZDBFileSet::partial_name(name);
}

std::string WZDatabase::get_cache_name(const std::string& name, bool forceCache)
{
    return WZDBFileSet::cache_name(name, forceCache);
}

void WZDatabase::set_filename(const std::string& name)
{
    impl->m_textIdentity.clear();
    impl->m_textWrittenIdentity.clear();
    if (name.empty()) {
        // The undo index keeps its file.
        const std::string index = impl->m_names.index;
        impl->m_names = WZDBNames();
        impl->m_names.index = index;
        return;
    }
    impl->m_names = WZDBNames::of(name);
    impl->m_dbIndex.initialise(impl->m_names.index);
    impl->m_scratchClaimed = false;
    impl->m_scratchRefusal = 0;
    impl->m_folderSeen = false;
}

const std::string& WZDatabase::get_filename() const
{
    return impl->m_names.doc;
}
const std::string& WZDatabase::get_file() const
{
    return impl->m_names.file;
}

std::string WZDatabase::get_reopen_name() const
{
    const std::string& doc = impl->m_names.doc;
    return doc.empty() || WZDBFileSet::canonical_path(doc) == impl->m_names.file ? doc : impl->m_names.file;
}

const std::string& WZDatabase::get_partial_file() const
{
    return impl->m_names.journal;
}
const std::string& WZDatabase::get_base_file() const
{
    return impl->m_baseFile;
}
const std::string& WZDatabase::get_index_file() const
{
    return impl->m_names.index;
}

int WZDatabase::create(const std::string& name, bool overwrite)
{
    if (impl->m_readOnly)
        return wzerror(WZErrC_DatabaseReadOnly, WZ_HERE, "This database was opened read-only.");
    if (impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseAlreadyLoaded, WZ_HERE, "Database file %s already loaded.",
                       impl->m_names.doc.c_str());
    forget_stopped_scripts(*this);
    impl->new_session();
    set_filename(name);
    const std::string& doc = impl->m_names.doc;
    if (!doc.empty() && WZDBFileSet::path_taken(impl->m_names.file) && !overwrite)
        return wzwarnuser(WZErrC_FileExists, WZ_HERE, "The file %s already exists", doc.c_str());
    // A journal of the path's names that waits for its document (moved away
    // after a crash) is kept for it under names of its own; one that cannot
    // be moved is not made over.
    if (!doc.empty() && !iswzwarn(WZ_CATCH_VALUE(claim_scratch_files())))
        WZ_RETURN_ON_WARN(WZDBFileSet::leave_set(impl->m_names.file));
    // What the old name left and cannot be removed does not stop the new
    // document: the save below starts its own journal.
    (void)WZ_CATCH_VALUE(clean_intermediate(/*keepPartial=*/false, /*clean=*/true));
    impl->m_isLoaded = true;
    try {
        WZ_RETURN_ON_WARN(initialise(true));
        WZ_RETURN_ON_WARN(save(/*push=*/true, /*includeManual=*/true, /*validate=*/false));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDatabase::initialise(bool flag)
{
    // The expressions worked out and the start-up scripts run for every
    // object share one time limit.
    const WZScriptWatch::Sweep sweep;
    see_stamps();
    WZ_RETURN_ON_WARN(resolve_containers());
    // With flag a spec or query that does not parse leaves its warning
    // pending and the load goes on; without, the first one stops it.
    WZ_RETURN_ON_WARN(parse_objectspecs(flag));
    WZ_RETURN_ON_WARN(apply_objectspecs());
    WZ_RETURN_ON_WARN(parse_queries(flag));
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
                         "%s cannot be closed while a script runs.", impl->m_names.doc.c_str());
    // A save writing its files elsewhere is done first: it takes what it
    // wrote into the document, whose files are then cleaned as saved.
    (void)WZ_CATCH_VALUE(end_pending_save()); // a failure stays pending, told by whoever asks next
    // A document moved away while it was open keeps its journal (and its
    // history) for the open at its new place, which takes them over; with
    // its changes discarded (no journal), its history goes as always.
    if (!impl->m_readOnly && !(moved_away() && has_partial("")))
        WZ_RETURN_ON_WARN(clean_intermediate(/*keepPartial=*/false, /*clean=*/true));
    WZ_RETURN_ON_WARN(empty_out());
    impl->m_names = WZDBNames();
    impl->m_baseFile.clear();
    impl->m_scratchClaimed = false;
    impl->m_scratchRefusal = 0;
    impl->m_waitsForHeld = false;
    impl->m_opening = false;
    impl->m_openedAt = -1;
    return WZErrC_ok;
}

int WZDatabase::unload_failed_open()
{
    if (is_script_running())
        return wzwarning(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                         "%s cannot be closed while a script runs.", impl->m_names.doc.c_str());
    WZ_RETURN_ON_WARN(empty_out());
    impl->m_appType = impl->m_typeBeforeOpen;
    return WZErrC_ok;
}

int WZDatabase::empty_out()
{
    forget_stopped_scripts(*this);
    impl->new_session();
    impl->m_keptScripts.clear_scripts();
    WZ_RETURN_ON_WARN(clear_containers());
    impl->m_object.clear();
    impl->m_builtInSpecs.clear();
    impl->m_isLoaded = false;
    impl->m_isResolved = false;
    return WZErrC_ok;
}

int WZDatabase::replace_file(const std::string& text)
{
    // The document stays the file it has open, wherever its path leads now.
    const std::string doc = get_reopen_name();
    WZ_RETURN_ON_WARN(unload());
    std::istringstream is(text);
    int readRet = WZErrC_ok;
    {
        ResolveLater later(impl->m_resolveOnRead); // initialise() below builds the containers
        readRet = WZ_CATCH_VALUE(read(is, /*isPartial=*/false, /*skipSaved=*/false));
    }
    if (iswzwarn(readRet)) {
        (void)WZ_CATCH_VALUE(unload()); // the load below starts afresh and tells its own failure
        get_wzerror()->clear_last_error();
        WZ_RETURN_ON_WARN(load(doc, /*readOnly=*/false, /*create=*/false, /*templateName=*/"", /*keepPartial=*/false,
                               /*replayPartial=*/false, /*clean=*/true, /*skipClean=*/false));
        // The document holds the file's data again, but the replacement did
        // not happen: the caller must see a failure.
        return wzwarning(WZErrC_DatabaseNotLoaded, WZ_HERE,
                         "The replacement text is not a database; %s was loaded again.", doc.c_str());
    }
    set_filename(doc);
    impl->m_isLoaded = true;
    impl->journal_caught_up();
    impl->m_firstPartialWrite = true;
    impl->m_lastFullWrite = impl->m_lastPartialWrite;
    WZ_RETURN_ON_WARN(initialise(true));
    return WZErrC_ok;
}
