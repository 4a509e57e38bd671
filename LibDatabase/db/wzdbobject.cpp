#include "LibDatabase/db/wzdbobject.h"

#include "LibComms/cloud/wzreferenceclock.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainerbase.h"
#include "LibDatabase/db/wzdbnotifyitems.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbtextclock.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzdepthguard.h"
#include "LibObject/object/wzentrylist.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

namespace {
// Managed children nest inside their parent's record; a hostile file could
// nest them without end and exhaust the stack while reading.
const int C_MaxChildDepth = 64;
thread_local int t_childDepth = 0;

// The shared copy of a location text (or a host name); null for none.
const std::string* intern_location(const std::string& location)
{
    const WZDBTag shared(location);
    return shared.empty() ? nullptr : &shared.str();
}

// The shared copy of a host name; null for an empty one.
inline const std::string* intern_host(const char* text, size_t size)
{
    return WZDBVersion::shared_name(text, size);
}

} // namespace

const std::string WZDBObject::C_Trigger = "on_";
const std::string WZDBObject::C_CreateTrigger = "create";
const std::string WZDBObject::C_EditTrigger = "edit";
const std::string WZDBObject::C_RecalculateTrigger = "recalculate";
const std::string WZDBObject::C_StartupTrigger = "startup";

static WZObjectPreReg s_preRegWZDBObject("WZDBObject", &WZDBObject::create_wzobject);

// What few objects have: child containers, managed children, notification
// items, variables, scripts and an edit's backup.
struct WZDBObject::Impl::Branches
{
    std::vector<WZDBContainerBase*> m_containers;
    std::vector<WZDBObject*> m_child;
    WZDBNotifyItems m_notify;
    WZPtrArray<WZVariable> m_variable;
    WZPtrArray<WZDBScript> m_script;
    std::unique_ptr<WZDBObject> m_backup;
};

WZDBObject::Impl::Impl() = default;
WZDBObject::Impl::~Impl() = default;

const std::vector<WZDBContainerBase*>& WZDBObject::Impl::containers() const
{
    static const std::vector<WZDBContainerBase*> none;
    return m_branches ? m_branches->m_containers : none;
}

const WZDBNotifyItems* WZDBObject::Impl::notify_items() const
{
    return m_branches ? &m_branches->m_notify : nullptr;
}

const std::vector<WZDBObject*>& WZDBObject::Impl::children() const
{
    static const std::vector<WZDBObject*> none;
    return m_branches ? m_branches->m_child : none;
}

WZDBObject::Impl::Branches& WZDBObject::Impl::branches()
{
    if (!m_branches)
        m_branches.reset(new Branches);
    return *m_branches;
}

WZDBObject* WZDBObject::Impl::backup() const
{
    return m_branches ? m_branches->m_backup.get() : nullptr;
}

void WZDBObject::Impl::set_backup(WZDBObject* backup)
{
    if (backup != nullptr || m_branches)
        branches().m_backup.reset(backup);
}

void WZDBObject::Impl::delete_children()
{
    if (!m_branches)
        return;
    for (WZDBObject* child : m_branches->m_child)
        delete child;
    m_branches->m_child.clear();
}

WZDBObject::WZDBObject()
    : WZObject()
    , WZUpdateCounter()
    , WZLockable()
{
    // The members start at the values set_defaults gives (Impl's
    // initialisers): a load makes an object per record, so only the class
    // is registered here.
    register_wzobject();
}

WZDBObject::WZDBObject(DerivedRegisters)
    : WZObject()
    , WZUpdateCounter()
    , WZLockable()
{
}

WZDBObject::WZDBObject(const WZDBObject& other)
    : WZObject(other)
    , WZUpdateCounter()
    , WZLockable()
{
    set_defaults(false);
    *this = other;
}

WZDBObject::~WZDBObject()
{
    impl->set_backup(nullptr);
    impl->delete_children();
}

void WZDBObject::set_defaults(bool)
{
    impl->m_id = -1;
    impl->set_backup(nullptr);
    impl->m_state = E_Normal;
    impl->m_parentId = -1;
    impl->m_parent = nullptr;
    impl->m_containerTag.clear();
    impl->m_memberTag.clear();
    impl->m_ownerDatabase = nullptr;
    impl->m_link.clear();
    impl->m_specId = -1;
    impl->m_objectSerialised = false;
    impl->m_triggerUpdateVars = false;
    impl->m_createTime.set_blank();
    impl->m_createID = -1;
    impl->m_createHost = nullptr;
    impl->m_modifyTime.set_blank();
    impl->m_version.reset();
    impl->m_alertState = 0;
    clear_notify();
    impl->delete_children();
    if (impl->m_branches) {
        impl->m_branches->m_variable.clear();
        impl->m_branches->m_script.clear();
    }
    register_wzobject();
}

WZDBObject& WZDBObject::operator=(const WZDBObject& other)
{
    if (&other != this) {
        WZObject::operator=(other);
        impl->m_id = other.impl->m_id;
        impl->m_state = other.impl->m_state;
        impl->m_parentId = other.impl->m_parentId;
        impl->m_parent = other.impl->m_parent;
        impl->m_ownerDatabase = other.impl->m_ownerDatabase;
        impl->m_containerTag = other.impl->m_containerTag;
        impl->m_memberTag = other.impl->m_memberTag;
        impl->m_link = other.impl->m_link;
        impl->m_specId = other.impl->m_specId;
        impl->m_objectSerialised = other.impl->m_objectSerialised;
        impl->m_createTime = other.impl->m_createTime;
        impl->m_createID = other.impl->m_createID;
        impl->m_createHost = other.impl->m_createHost;
        impl->m_modifyTime = other.impl->m_modifyTime;
        if (other.impl->m_version)
            impl->m_version.reset(new WZDBVersion(*other.impl->m_version));
        else
            impl->m_version.reset();
        // Only an object that has items gets the room for them.
        const WZDBNotifyItems* items = other.impl->notify_items();
        if (items != nullptr && items->size() > 0)
            impl->branches().m_notify = *items;
        else
            clear_notify();
        impl->m_alertState = other.impl->m_alertState;
        // Room for variables and scripts only when there are any.
        if (impl->m_branches || other.variables().size() > 0)
            edit_variables() = other.variables();
        if (impl->m_branches || other.scripts().size() > 0)
            edit_scripts() = other.scripts();
        impl->delete_children();
        for (const WZDBObject* child : other.impl->children()) {
            std::unique_ptr<WZObject> copy(child ? child->clone_class() : nullptr);
            if (WZDBObject* dbCopy = dynamic_cast<WZDBObject*>(copy.get())) {
                impl->branches().m_child.push_back(dbCopy);
                copy.release(); // the children's list owns it now
            }
        }
    }
    mark_update();
    trigger_update_vars();
    return *this;
}

bool WZDBObject::operator==(const WZDBObject& other) const
{
    if (impl->m_state != other.impl->m_state || impl->m_containerTag != other.impl->m_containerTag
        || impl->m_memberTag != other.impl->m_memberTag || impl->m_link != other.impl->m_link
        || impl->children().size() != other.impl->children().size() || !same_variables_and_scripts(other))
        return false;
    for (size_t i = 0; i < impl->children().size(); ++i) {
        const WZDBObject* a = impl->children()[i];
        const WZDBObject* b = other.impl->children()[i];
        if ((a == nullptr) != (b == nullptr))
            return false;
        if (a && !(*a == *b))
            return false;
    }
    return true;
}

int WZDBObject::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBObject>(out, source, "WZDBObject");
}

void WZDBObject::register_wzobject()
{
    static const std::string C_Name("WZDBObject"); // made once: a load registers every object it makes
    register_objectname(C_Name, &WZDBObject::create_wzobject);
}

// ---------------------------------------------------------------- dump

void WZDBObject::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBObject", os, indent);
    d.add_entry("impl->m_id", std::to_string(impl->m_id));
    if (const WZDBObject* backup = impl->backup()) {
        d.write_heading("impl->m_backup");
        backup->dump(d.get_stream(), d.get_indent() + 1);
    } else {
        d.add_entry("impl->m_backup", "NULL");
    }
    d.add_entry("impl->m_state", std::string(1, impl->m_state));
    for (size_t i = 0; i < impl->containers().size(); ++i)
        d.add_entry("impl->m_containers", impl->containers()[i]->get_tag(), static_cast<int>(i));
    d.add_entry("impl->m_parentId", std::to_string(impl->m_parentId));
    d.add_entry("impl->m_containerTag", impl->m_containerTag);
    d.add_entry("impl->m_memberTag", impl->m_memberTag);
    for (size_t i = 0; i < impl->m_link.size(); ++i)
        d.add_entry("impl->m_link", wzdb_link_text(impl->m_link[i]), static_cast<int>(i));
    d.add_entry("impl->m_specId", std::to_string(impl->m_specId));
    for (int i = 0; i < variables().size(); ++i)
        if (variables()[i])
            d.add_entry("impl->m_variable", var_to_string(*variables()[i]), i);
    d.add_entry("impl->m_objectSerialised", impl->m_objectSerialised ? "1" : "0");
    d.add_entry("impl->m_triggerUpdateVars", impl->m_triggerUpdateVars ? "1" : "0");
    d.add_entry("impl->m_createTime", wzdb_date_text(impl->m_createTime));
    d.add_entry("impl->m_createID", std::to_string(impl->m_createID));
    d.add_entry("impl->m_createHost", get_create_host());
    d.add_entry("impl->m_modifyTime", wzdb_date_text(impl->m_modifyTime));
    d.add_entry("impl->m_modifyLoc", get_modify_loc());
    if (impl->m_version) {
        d.add_entry("impl->m_version->base", wzdb_date_text(impl->m_version->base()));
        d.add_entry("impl->m_version->madeAt", wzdb_date_text(impl->m_version->made_at_mark()));
        d.add_entry("impl->m_version->host", impl->m_version->host_mark());
    }
    if (const WZDBNotifyItems* items = impl->notify_items())
        for (int i = 0; i < items->size(); ++i) {
            d.write_heading("impl->m_notify", i);
            items->dump_item(i, d.get_stream(), d.get_indent() + 1);
        }
    d.add_entry("impl->m_alertState", std::to_string(impl->m_alertState));
    for (size_t i = 0; i < impl->children().size(); ++i) {
        d.write_heading("impl->m_child", static_cast<int>(i));
        impl->children()[i]->dump(d.get_stream(), d.get_indent() + 1);
    }
    for (int i = 0; i < scripts().size(); ++i)
        d.add_entry("impl->m_script", scripts()[i]->get_name(), i);
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBObject& object)
{
    object.dump(os, 0);
    return os;
}

// ---------------------------------------------------------------- identity

int WZDBObject::get_id() const
{
    return impl->m_id;
}

int WZDBObject::get_create_id() const
{
    return impl->m_createID == -1 ? impl->m_id : impl->m_createID;
}

const WZDate& WZDBObject::get_create_time() const
{
    return impl->m_createTime;
}
const std::string& WZDBObject::get_create_host() const
{
    return impl->m_createHost ? *impl->m_createHost : C_WZEmptyString;
}
void WZDBObject::set_create_host(const std::string& host)
{
    impl->m_createHost = intern_location(host);
}
const WZDate& WZDBObject::get_modify_time() const
{
    return impl->m_modifyTime;
}
const std::string& WZDBObject::get_modify_loc() const
{
    return impl->m_modifyLoc ? *impl->m_modifyLoc : C_WZEmptyString;
}

const WZDBVersion& WZDBObject::version() const
{
    return impl->m_version ? *impl->m_version : WZDBVersion::none();
}

WZDBVersion::Stamps WZDBObject::stamps() const
{
    return WZDBVersion::Stamps{impl->m_createTime, impl->m_modifyTime, impl->m_createHost};
}

const std::string& WZDBObject::get_modify_host() const
{
    return version().maker(stamps());
}

const WZDate& WZDBObject::get_base_time() const
{
    return version().base();
}

const WZDate& WZDBObject::get_made_at() const
{
    return version().made_at(stamps());
}

std::vector<std::pair<std::string, long long>> WZDBObject::get_included() const
{
    std::vector<std::pair<std::string, long long>> list;
    for (const auto& change : version().included(stamps()))
        list.emplace_back(*change.first, change.second);
    return list;
}

bool WZDBObject::names_unmade_change(const WZDBObject& held, const std::string& host) const
{
    return version().names_unmade_change(stamps(), held.version(), held.stamps(), host);
}

bool WZDBObject::follows(const WZDBObject& other) const
{
    return version().follows(stamps(), other.version(), other.stamps());
}

bool WZDBObject::has_order() const
{
    return version().has_place(stamps());
}

int WZDBObject::compare_order(const WZDBObject& other) const
{
    return version().compare_order(stamps(), other.version(), other.stamps());
}

bool WZDBObject::includes(const WZDBObject& other) const
{
    return version().includes(stamps(), other.version(), other.stamps());
}

bool WZDBObject::join_included(const WZDBObject& other, bool withHead)
{
    if (!impl->m_version || !impl->m_version->join(stamps(), other.version(), other.stamps(), withHead))
        return false;
    mark_update();
    return true;
}

bool WZDBObject::join_made_from(const WZDBObject& from)
{
    if (!impl->m_version || !impl->m_version->join_made_from(stamps(), from.version(), from.stamps()))
        return false;
    mark_update();
    return true;
}

bool WZDBObject::gains_from(const WZDBObject& from) const
{
    return version().gains_from(stamps(), from.version(), from.stamps());
}

WZId WZDBObject::get_ids(int sequence) const
{
    return WZId(impl->m_id, sequence, impl->m_ownerDatabase ? impl->m_ownerDatabase->get_loadid() : -1);
}

void WZDBObject::set_id(int id, const WZDate& createTime, bool fresh)
{
    if (fresh) {
        impl->m_createID = -1;
        if (id == impl->m_id)
            return;
    } else {
        if (id == impl->m_id)
            return;
        if (impl->m_createID == -1 && impl->m_id >= 0)
            impl->m_createID = impl->m_id;
    }
    impl->m_id = id;
    impl->m_createTime = createTime;
    mark_changed(WZDB_HERE, true);
}

void WZDBObject::take_id(int id)
{
    if (id == impl->m_id)
        return;
    if (impl->m_createID == -1 && impl->m_id >= 0)
        impl->m_createID = impl->m_id;
    impl->m_id = id;
    mark_update();
}

bool WZDBObject::same_content(const WZDBObject& other, int flags) const
{
    if (get_class_id() != other.get_class_id())
        return false;
    std::unique_ptr<WZObject> made(other.clone_class());
    WZDBObject* probe = dynamic_cast<WZDBObject*>(made.get());
    if (probe == nullptr)
        return false;
    probe->impl->m_id = impl->m_id;
    probe->impl->m_modifyTime = impl->m_modifyTime;
    probe->impl->m_version.reset(impl->m_version ? new WZDBVersion(*impl->m_version) : nullptr);
    return derived_compare(*probe, flags);
}

WZDBObject::E_ObjectState WZDBObject::get_obj_state() const
{
    switch (impl->m_state) {
    case E_Deleted:
    case E_Edited:
    case E_Locked:
        return static_cast<E_ObjectState>(impl->m_state);
    default:
        return E_Normal;
    }
}

void WZDBObject::set_state(E_ObjectState state)
{
    if (impl->m_state == static_cast<char>(state))
        return;
    keep_before_change();
    impl->m_state = static_cast<char>(state);
    mark_changed(WZDB_HERE, true);
}

int WZDBObject::get_specid() const
{
    return impl->m_specId;
}
const std::string& WZDBObject::get_member_tag() const
{
    return impl->m_memberTag;
}
bool WZDBObject::get_serialised() const
{
    return impl->m_objectSerialised;
}
bool WZDBObject::get_trigger_update_vars() const
{
    return impl->m_triggerUpdateVars;
}

const std::string& WZDBObject::get_container_tag() const
{
    return impl->m_containerTag;
}

// ---------------------------------------------------------------- tree

int WZDBObject::get_parent_id() const
{
    return impl->m_parentId;
}
WZDBObject* WZDBObject::get_parent() const
{
    return impl->m_parent;
}
WZDatabase* WZDBObject::get_database() const
{
    return impl->m_ownerDatabase;
}

void WZDBObject::set_parent(WZDBObject* parent, const std::string& containerTag, const std::string& memberTag,
                            WZDatabase* database)
{
    bool changed = false;
    const std::string* member = &memberTag;
    if (parent) {
        if (impl->m_parentId != parent->get_id()) {
            impl->m_parentId = parent->get_id();
            changed = true;
        }
        impl->m_parent = parent;
        if (impl->m_containerTag != containerTag) {
            impl->m_containerTag = containerTag;
            changed = true;
        }
    } else {
        if (impl->m_parentId != -1) {
            impl->m_parentId = -1;
            changed = true;
        }
        impl->m_parent = nullptr;
        if (!impl->m_containerTag.empty()) {
            impl->m_containerTag.clear();
            changed = true;
        }
        member = &C_WZEmptyString;
    }
    if (impl->m_memberTag != *member) {
        impl->m_memberTag = *member;
        changed = true;
    }
    impl->m_ownerDatabase = database;
    if (changed) {
        mark_structure_change();
        mark_changed(WZDB_HERE, true);
    }
}

void WZDBObject::set_parent_ptr(WZDBObject* parent, WZDatabase* database)
{
    impl->m_ownerDatabase = database;
    if (parent) {
        impl->m_parent = impl->m_parentId >= 0 ? parent : nullptr;
    } else {
        impl->m_parentId = -1;
        impl->m_parent = nullptr;
    }
}

WZDBContainerBase& WZDBObject::add_container(WZDBContainerBase& container)
{
    impl->branches().m_containers.push_back(&container);
    return container;
}

WZDBContainerBase* WZDBObject::get_container(const std::string& containerTag) const
{
    // The latest registration under a tag wins; objects have few containers.
    for (auto it = impl->containers().rbegin(); it != impl->containers().rend(); ++it)
        if ((*it)->get_tag() == containerTag)
            return *it;
    return nullptr;
}

int WZDBObject::get_ncontainers() const
{
    return static_cast<int>(impl->containers().size());
}

WZDBContainerBase* WZDBObject::get_container_no(int index) const
{
    if (index < 0 || index >= get_ncontainers())
        return nullptr;
    return impl->containers()[static_cast<size_t>(index)];
}

int WZDBObject::remap_container(const std::string& oldTag, const std::string& newTag)
{
    if (impl->m_containerTag == oldTag)
        impl->m_containerTag = newTag;
    return WZErrC_ok;
}

int WZDBObject::clear_containers()
{
    for (WZDBContainerBase* container : impl->containers())
        WZ_RETURN_ON_WARN(container->clear());
    return WZErrC_ok;
}

WZDBObject* WZDBObject::get_child_by_mtag(const std::string& memberTag) const
{
    for (WZDBContainerBase* container : impl->containers()) {
        WZDBObject* found = container->find_member_tag(memberTag);
        if (found)
            return found;
    }
    return nullptr;
}

int WZDBObject::get_num_member_tag(const std::string& memberTag) const
{
    int count = 0;
    for (WZDBContainerBase* container : impl->containers())
        count += container->get_num_member_tag(memberTag);
    return count;
}

int WZDBObject::get_children_by_mtag(const std::string& memberTag, WZPtrArray<WZDBObject>& children) const
{
    if (children.size() > 0)
        return wzerror(WZErrC_ArrayFull, WZ_HERE, "The array already contains values.");
    children.set_managed(false);
    for (WZDBContainerBase* container : impl->containers())
        container->find_all_member_tag(memberTag, children);
    return WZErrC_ok;
}

int WZDBObject::add_managed_child(WZDBObject* child)
{
    if (child == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: nentry != nullptr");
    impl->branches().m_child.insert(impl->branches().m_child.begin(), child);
    return WZErrC_ok;
}

WZDBObject* WZDBObject::extract_managed_child()
{
    if (impl->children().empty())
        return nullptr;
    WZDBObject* child = impl->children().front();
    impl->branches().m_child.erase(impl->branches().m_child.begin());
    return child;
}

int WZDBObject::get_nmanaged_children() const
{
    return static_cast<int>(impl->children().size());
}

// ---------------------------------------------------------------- changes

void WZDBObject::mark_changed(const std::string& location, bool useNow)
{
    if (impl->m_following) {
        mark_update();
        return;
    }
    if (useNow) {
        // The database record is its own database; an object of none takes
        // the clock, no further ahead than any judge of it allows (the stamp
        // its first version is made from when it is added: at a clock found
        // ahead it would place that version ahead of its own creation).
        WZDatabase* database = impl->m_ownerDatabase ? impl->m_ownerDatabase : dynamic_cast<WZDatabase*>(this);
        if (database == nullptr) {
            impl->m_modifyTime = WZReferenceClock::bound_any(WZDateUtils::now());
        } else {
            const WZDate before = impl->m_modifyTime;
            WZDate clock;
            impl->m_modifyTime = database->stamp_change(&clock);
            if (database->get_nexternals() > 0)
                mark_version(before, WZApplication::get_hostname(), clock);
        }
    } else
        impl->m_modifyTime += WZDuration(1);
    impl->m_modifyLoc = intern_location(location);
    mark_update();
}

void WZDBObject::mark_version(const WZDate& before, const std::string& here, const WZDate& clock)
{
    // The place and the maker's clock are taken from the clock, no further
    // ahead of the references of the document's copies (the web drive's
    // clock, the other devices') than they allow: a tie at a place is
    // never broken by a clock found running ahead.
    const WZDBVersion::Stamps held{impl->m_createTime, before, impl->m_createHost};
    const WZDatabase* database = impl->m_ownerDatabase ? impl->m_ownerDatabase : dynamic_cast<WZDatabase*>(this);
    const WZDate bounded = database != nullptr ? database->bound_clock(clock) : clock;
    impl->m_version.reset(new WZDBVersion(version().next(held, impl->m_modifyTime, bounded, bounded, here)));
}

void WZDBObject::keep_before_change()
{
    // The database record is its own database.
    WZDatabase* database = impl->m_ownerDatabase ? impl->m_ownerDatabase : dynamic_cast<WZDatabase*>(this);
    if (database != nullptr)
        database->keep_before_image(*this);
}

void WZDBObject::remap_id(int oldId, int newId)
{
    remap_ids([oldId, newId](int id) { return id == oldId ? newId : id; });
}

void WZDBObject::follow_id(int oldId, int newId)
{
    struct Following
    {
        bool& on;
        ~Following() { on = false; }
    } following{impl->m_following};
    impl->m_following = true;
    remap_id(oldId, newId);
}

void WZDBObject::remap_ids(const std::function<int(int)>& newId)
{
    bool changed = false;
    const auto follow = [&](int id) {
        const int to = newId(id);
        changed = changed || to != id;
        return to;
    };
    impl->m_parentId = follow(impl->m_parentId);
    impl->m_specId = follow(impl->m_specId);
    for (WZDBObjectLink& link : impl->m_link)
        link.set_id(follow(link.get_id()));
    if (changed)
        mark_changed(WZDB_HERE, true);
}

int WZDBObject::on_remove()
{
    return WZErrC_ok;
}
int WZDBObject::on_add()
{
    return WZErrC_ok;
}
bool WZDBObject::sysval_is_calculated(const std::string&) const
{
    return false;
}
void WZDBObject::trigger_update_vars()
{
    impl->m_triggerUpdateVars = true;
}
bool WZDBObject::apply_note(const WZDBNote&)
{
    return false;
}

void WZDBObject::mark_structure_change()
{
    if (impl->m_ownerDatabase)
        impl->m_ownerDatabase->mark_db_structure_change(*this);
}

int WZDBObject::add_notify(WZNotifyItem* item)
{
    if (item == nullptr)
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: nentry != nullptr");
    // Without its hooks the list could neither copy nor delete the item.
    if (!WZDBNotifyItems::has_hooks())
        return wzerror(WZErrC_Assert, WZ_HERE, "Assertion Failed: notification item hooks installed");
    impl->branches().m_notify.add(item);
    return WZErrC_ok;
}

void WZDBObject::get_notify(WZNotifyList& list) const
{
    if (const WZDBNotifyItems* items = impl->notify_items())
        items->offer_all(list);
}

void WZDBObject::clear_notify()
{
    if (impl->m_branches)
        impl->m_branches->m_notify.clear();
}

int WZDBObject::get_alert_state() const
{
    return impl->m_alertState;
}

void WZDBObject::set_alert_state(int level, bool raiseOnly)
{
    if (!raiseOnly || level > impl->m_alertState)
        impl->m_alertState = level;
}

// ---------------------------------------------------------------- links

void WZDBObject::add_link(int id, const std::string& tag)
{
    const WZDBObjectLink link(id, tag);
    for (const WZDBObjectLink& existing : impl->m_link)
        if (existing == link)
            return;
    impl->m_link.push_back(link);
}

std::vector<WZDBObjectLink> WZDBObject::get_links(const std::string& tag) const
{
    std::vector<WZDBObjectLink> result;
    for (const WZDBObjectLink& link : impl->m_link)
        if (link.get_tag() == tag)
            result.push_back(link);
    return result;
}

const WZDBObjectLinks& WZDBObject::get_all_links() const
{
    return impl->m_link;
}

int WZDBObject::remove_link(int id, const std::string& tag, bool warn)
{
    const WZDBObjectLink link(id, tag);
    for (auto it = impl->m_link.begin(); it != impl->m_link.end(); ++it) {
        if (*it == link) {
            impl->m_link.erase(it);
            return WZErrC_ok;
        }
    }
    if (warn)
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "Could not find ID %d", id);
    return WZErrC_ok;
}

// ---------------------------------------------------------------- record

namespace {

__attribute__((noinline)) int any_field_int(const char* text, size_t size, int defaultValue)
{
    return wz_string_to_int(std::string(text, size), defaultValue);
}

// A stored number as wz_string_to_int reads it; a plain number in range (an
// id, perhaps after a minus) is read here without a string.
inline int field_int(const char* text, size_t size, int defaultValue)
{
    if (size == 0)
        return defaultValue;
    // Up to nine digits (every id a save writes) read digit by digit.
    if (size <= 9) {
        unsigned digits = 0;
        size_t at = 0;
        for (; at < size; ++at) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[at])) - '0';
            if (digit > 9)
                break;
            digits = digits * 10 + digit;
        }
        if (at == size)
            return static_cast<int>(digits);
    }
    int value = 0;
    if (wz_read_whole_integer(std::string_view(text, size), value))
        return value;
    return any_field_int(text, size, defaultValue);
}

} // namespace

namespace {

// The base fields of a record, by their key after the prefix.
enum FieldSlot : unsigned char {
    S_I,
    S_S,
    S_E,
    S_P,
    S_C,
    S_M,
    S_O,
    S_CT,
    S_CI,
    S_CH,
    S_MT,
    S_MB,
    S_MH,
    S_MW,
    S_MV,
    S_Count, // the single fields are those before
    S_L,
    S_V,
    S_None
};

// The slot of each key of one or two capital letters: [first - 'A'][0] for
// a key of one letter, [first - 'A'][second - 'A' + 1] for one of two.
struct FieldKeys
{
    FieldSlot slot[26][27];

    constexpr FieldKeys()
        : slot()
    {
        for (auto& row : slot)
            for (FieldSlot& s : row)
                s = S_None;
        const struct
        {
            const char* key;
            FieldSlot slot;
        } keys[] = {{"I", S_I},   {"S", S_S},   {"E", S_E},   {"P", S_P},   {"C", S_C},   {"M", S_M},
                    {"O", S_O},   {"L", S_L},   {"V", S_V},   {"CT", S_CT}, {"CI", S_CI}, {"CH", S_CH},
                    {"MT", S_MT}, {"MB", S_MB}, {"MH", S_MH}, {"MW", S_MW}, {"MV", S_MV}};
        for (const auto& k : keys)
            slot[k.key[0] - 'A'][k.key[1] == '\0' ? 0 : k.key[1] - 'A' + 1] = k.slot;
    }
};
constexpr FieldKeys C_FieldKeys;

// The slot of the key of size bytes (1 or 2) at key; S_None for any other.
inline FieldSlot field_slot(const char* key, size_t size)
{
    const unsigned first = static_cast<unsigned>(static_cast<unsigned char>(key[0])) - 'A';
    if (first >= 26)
        return S_None;
    if (size == 1)
        return C_FieldKeys.slot[first][0];
    const unsigned second = static_cast<unsigned>(static_cast<unsigned char>(key[1])) - 'A';
    return second < 26 ? C_FieldKeys.slot[first][second + 1] : S_None;
}

// Whether a tag starts with the prefix, looked at for every line of a
// record: a prefix of 8 to 16 bytes (a class name) is compared as two
// words that overlap, read once from the prefix; any other byte by byte.
class PrefixTest
{
public:
    explicit PrefixTest(const std::string& prefix)
        : m_text(prefix.data())
        , m_size(prefix.size())
        , m_words(m_size >= 8 && m_size <= 16)
    {
        if (m_words) {
            std::memcpy(&m_head, m_text, sizeof m_head);
            std::memcpy(&m_tail, m_text + m_size - 8, sizeof m_tail);
        }
    }
    // The tag holds at least as many bytes as the prefix.
    bool starts(const char* tag) const
    {
        if (!m_words)
            return WZEntryList::same_bytes(tag, m_text, m_size);
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, tag, sizeof head);
        std::memcpy(&tail, tag + m_size - 8, sizeof tail);
        return ((head ^ m_head) | (tail ^ m_tail)) == 0;
    }

private:
    const char* m_text;
    size_t m_size;
    bool m_words;
    uint64_t m_head = 0;
    uint64_t m_tail = 0;
};

} // namespace

// The fields are found in one pass over the kept entries (the block's lines
// where they lie, when no member has read them as entries yet), each tag
// sorted by its key without building the prefixed tag: the first entry of
// each single field is taken (a repeat stays kept, and the document check
// refuses it), every link and variable line in order. The id falls back to
// the first field named "I" under any prefix (records written under another
// one). What is taken leaves the list; everything else keeps its place.
void WZDBObject::read_fields(const std::string& prefix, std::vector<std::string>& variables, bool& hasBlocks)
{
    // The lines' tags and values stay where they lie until the list changes.
    // Of each field found, its value, where it lies.
    struct Value
    {
        const char* value;
        size_t valueSize;
    };
    Value found[S_Count];
    unsigned present = 0; // a bit per single field found
    const auto has = [&](FieldSlot slot) { return (present & (1u << slot)) != 0; };
    int bareId = -1;
    Value bare{nullptr, 0};
    WZEntryList::Indexes taken;
    impl->m_link.clear();
    hasBlocks = false;
    WZEntryList::Field field;
    const PrefixTest prefixTest(prefix);
    const size_t prefixSize = prefix.size();
    const size_t skip = prefixSize == 0 ? 0 : prefixSize + 1;
    const WZEntryList::Fields fields(m_readEntries);
    const int n = fields.count();
    for (int i = 0; i < n; ++i) {
        fields.get(i, field);
        if (field.type != WZSerialisationEntry::E_TaggedField) {
            if (field.type == WZSerialisationEntry::E_TaggedClass)
                hasBlocks = true;
            continue;
        }
        const char* tag = field.tag;
        const size_t size = field.tagSize;
        if (bareId < 0 && size >= 1 && tag[size - 1] == 'I' && (size == 1 || tag[size - 2] == C_PrefixSep)) {
            bareId = i;
            bare = Value{field.value, field.valueSize};
        }
        // The key after the prefix is one or two bytes (a shorter tag wraps
        // round to a large size).
        if (size - skip - 1 > 1 || (skip > 0 && (tag[prefixSize] != C_PrefixSep || !prefixTest.starts(tag))))
            continue;
        const FieldSlot slot = field_slot(tag + skip, size - skip);
        if (slot < S_Count) {
            if (has(slot))
                continue; // a repeat stays kept
            present |= 1u << slot;
            found[slot] = Value{field.value, field.valueSize};
        } else if (slot == S_L) {
            // The link text was escaped once more than its field line when
            // written; undone here, so a tag with a backslash reads back as
            // it was instead of doubling its backslashes at every save.
            impl->m_link.emplace_back();
            WZDBObjectLink& link = impl->m_link.back();
            if (std::memchr(field.value, '\\', field.valueSize) == nullptr)
                wzdb_parse(field.value, field.valueSize, link);
            else
                wzdb_parse(wz_stream_in(std::string(field.value, field.valueSize)), link);
        } else if (slot == S_V) {
            variables.emplace_back(field.value, field.valueSize);
        } else {
            continue;
        }
        taken.add(i);
    }
    if (!has(S_I) && bareId >= 0) {
        present |= 1u << S_I;
        found[S_I] = bare;
        taken.insert(bareId);
    }
    auto number = [&](FieldSlot slot) {
        return has(slot) ? field_int(found[slot].value, found[slot].valueSize, -1) : -1;
    };
    impl->m_id = number(S_I);
    impl->m_state = E_Normal;
    if (has(S_S) && found[S_S].valueSize > 0)
        impl->m_state = found[S_S].value[0];
    // "E" is an old flag, read and dropped.
    impl->m_parentId = number(S_P);
    if (has(S_C))
        impl->m_containerTag.assign(found[S_C].value, found[S_C].valueSize);
    else
        impl->m_containerTag.clear();
    if (has(S_M))
        impl->m_memberTag.assign(found[S_M].value, found[S_M].valueSize);
    else
        impl->m_memberTag.clear();
    impl->m_specId = number(S_O);
    impl->m_createTime.set_blank();
    if (has(S_CT))
        wzdate_parse_stored(found[S_CT].value, found[S_CT].valueSize, impl->m_createTime);
    impl->m_createID = number(S_CI);
    impl->m_createHost = has(S_CH) ? intern_host(found[S_CH].value, found[S_CH].valueSize) : nullptr;
    impl->m_modifyTime.set_blank();
    if (has(S_MT))
        wzdate_parse_stored(found[S_MT].value, found[S_MT].valueSize, impl->m_modifyTime);
    impl->m_version.reset();
    if ((present & (1u << S_MB | 1u << S_MH | 1u << S_MW | 1u << S_MV)) != 0) {
        // A mark that cannot be read is no mark: the version is then known
        // by its stamp alone, as one of an older program.
        WZDBVersion::Texts texts;
        const auto text = [&](FieldSlot slot, const char*& value, size_t& size) {
            if (has(slot)) {
                value = found[slot].value;
                size = found[slot].valueSize;
            }
        };
        text(S_MB, texts.base, texts.baseSize);
        text(S_MH, texts.host, texts.hostSize);
        text(S_MW, texts.madeAt, texts.madeAtSize);
        text(S_MV, texts.included, texts.includedSize);
        impl->m_version.reset(WZDBVersion::make_loaded());
        if (!impl->m_version->read(texts))
            impl->m_version.reset();
    }
    WZEntryList::take_fields(m_readEntries, taken.data(), taken.size());
}

const std::string& WZDBObject::base_prefix()
{
    static const std::string prefix = "WZDBObject";
    return prefix;
}

int WZDBObject::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    std::string ctag;
    auto tag = [&](const char* key) -> const std::string& {
        make_ctag(prefix, key, ctag);
        return ctag;
    };

    if (in) {
        std::vector<std::string> variableEntries;
        bool hasBlocks = false;
        read_fields(prefix, variableEntries, hasBlocks);

        impl->delete_children();
        // Both kinds of member block are looked for only when a block is kept.
        if (hasBlocks)
            tag("MC");
        if (t_childDepth >= C_MaxChildDepth)
            return wzerror(WZErrC_FileInvalid, WZ_HERE, "Managed children nested deeper than %d levels.",
                           C_MaxChildDepth);
        for (int i = 0; hasBlocks && i < get_nserentries();) {
            const WZSerialisationEntry* entry = get_serentry(i);
            if (entry->get_entrytype() != WZSerialisationEntry::E_TaggedClass || entry->get_tag() != ctag) {
                ++i;
                continue;
            }
            const std::string block = entry->get_value();
            remove_serentry(i);
            std::unique_ptr<WZObject> created;
            {
                const WZDepthGuard depth(t_childDepth);
                WZ_RETURN_ON_WARN(object_from_string(block, created, flags));
            }
            WZDBObject* child = dynamic_cast<WZDBObject*>(created.get());
            if (child == nullptr)
                return wzerror(WZErrC_DynamicCast, WZ_HERE, "Dynamic cast to WZDBObject failed.");
            impl->branches().m_child.push_back(child);
            created.release(); // the children's list owns it now
        }

        if (impl->m_id == impl->m_parentId)
            impl->m_parentId = -1;
        // A record with no variable and no member block, read into an object
        // that holds neither variables nor scripts (nearly every object of a
        // load), leaves the reader of variables and scripts nothing to do.
        if (hasBlocks || !variableEntries.empty() || variables().size() > 0 || scripts().size() > 0) {
            const int content = WZ_PASS_ON(
                read_variables_and_scripts(hasBlocks ? tag("SC") : C_WZEmptyString, variableEntries, flags));
            if (iswzwarn(content))
                return content;
        }
        impl->m_objectSerialised = true;
        trigger_update_vars();
    } else if (out) {
        // Each field line is made straight from the member, with no string
        // per field. Every write is looked at: the first that fails ends the
        // record, and its failure is passed on.
        if (impl->m_id != -1)
            WZ_RETURN_ON_WARN(wzdb_write_number(*out, prefix, "I", impl->m_id));
        if (impl->m_state != E_Normal)
            WZ_RETURN_ON_WARN(wzdb_write_value(*out, prefix, "S", std::string(1, impl->m_state)));
        if (impl->m_parentId != -1)
            WZ_RETURN_ON_WARN(wzdb_write_number(*out, prefix, "P", impl->m_parentId));
        if (!impl->m_containerTag.empty())
            WZ_RETURN_ON_WARN(wzdb_write_text(*out, prefix, "C", impl->m_containerTag));
        if (!impl->m_memberTag.empty())
            WZ_RETURN_ON_WARN(wzdb_write_text(*out, prefix, "M", impl->m_memberTag));
        for (const WZDBObjectLink& link : impl->m_link)
            WZ_RETURN_ON_WARN(wzdb_write_link(*out, prefix, "L", link));
        // The built-in specs' ids are never stored: no spec id means
        // "Default" ("TopLevel" for the database), which every load gives
        // again, so a record is the same before and after a load.
        if (impl->m_specId >= 0 && impl->m_specId < WZDatabase::C_DefaultSpecId)
            WZ_RETURN_ON_WARN(wzdb_write_number(*out, prefix, "O", impl->m_specId));
        if (variables().size() > 0)
            WZ_RETURN_ON_WARN(write_variables(*out, tag("V")));
        if (!impl->m_createTime.is_blank())
            WZ_RETURN_ON_WARN(wzdb_write_date(*out, prefix, "CT", impl->m_createTime));
        if (impl->m_createID != -1)
            WZ_RETURN_ON_WARN(wzdb_write_number(*out, prefix, "CI", impl->m_createID));
        if (impl->m_createHost)
            WZ_RETURN_ON_WARN(wzdb_write_text(*out, prefix, "CH", *impl->m_createHost));
        if (!impl->m_modifyTime.is_blank() && impl->m_modifyTime != impl->m_createTime)
            WZ_RETURN_ON_WARN(wzdb_write_date(*out, prefix, "MT", impl->m_modifyTime));
        if (impl->m_version)
            WZ_RETURN_ON_WARN(impl->m_version->write(*out, prefix, stamps()));
        tag("MC");
        for (const WZDBObject* child : impl->children())
            WZ_RETURN_ON_WARN(WZSerialisationEntry::write_tagged_class(ctag, *child, *out, flags));
        if (scripts().size() > 0)
            WZ_RETURN_ON_WARN(write_scripts(*out, tag("SC"), flags));
    } else {
        return WZErrC_ok;
    }

    // Closing rules, after reading and after writing.
    if (impl->m_modifyLoc && WZDBTextClock::more_than_a_day_before(impl->m_modifyTime))
        impl->m_modifyLoc = nullptr;
    if (!impl->m_modifyTime.is_ok())
        impl->m_modifyTime = impl->m_createTime;
    // The base reads and writes nothing under its prefix: its name is made
    // once, not for every record.
    static const std::string baseName = "WZObject";
    return WZObject::serialise(in, out, baseName, flags);
}

// ---------------------------------------------------------------- editing

int WZDBObject::edit(int lockId, bool created)
{
    try {
        lock(lockId);
    } catch (WZErrDetails& caught) {
        // The edit already running keeps its own created flag.
        wz_throw_on(caught, WZ_HERE);
    }
    impl->m_created = created;
    impl->set_backup(nullptr);
    std::unique_ptr<WZObject> copy(clone_class());
    WZDBObject* backup = dynamic_cast<WZDBObject*>(copy.get());
    if (backup == nullptr) {
        unlock();
        return wzerror(WZErrC_DynamicCast, WZ_HERE, "Could not duplicate this object.");
    }
    copy.release(); // the backup owns it now
    impl->set_backup(backup);
    return WZErrC_ok;
}

// Commit and revert need an edit in progress: the lock and the backup.
int WZDBObject::check_edit_state() const
{
    if (!is_locked())
        return wzerror(WZLockable::WZErrC_ObjectNotLocked, WZ_HERE, "The object %d was not locked.", impl->m_id);
    if (impl->backup() == nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "The object %d was not backed up.", impl->m_id);
    return WZErrC_ok;
}

int WZDBObject::commit()
{
    const int state = check_edit_state();
    if (iswzwarn(state))
        return state;
    impl->set_backup(nullptr);
    for (int i = 0; i < variables().size(); ++i)
        if (variables()[i])
            variables()[i]->mark_initialised();
    try {
        unlock();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    mark_changed(WZDB_HERE, true);
    impl->m_created = false;
    return WZErrC_ok;
}

int WZDBObject::revert()
{
    const int state = check_edit_state();
    if (iswzwarn(state))
        return state;
    const int id = impl->m_id;
    const int flags = impl->m_ownerDatabase ? impl->m_ownerDatabase->get_appfileversion() : 0;
    WZ_RETURN_ON_WARN(derived_assign(*impl->backup(), flags));
    impl->m_id = id;
    impl->set_backup(nullptr);
    try {
        unlock();
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

bool WZDBObject::is_edited() const
{
    return is_locked();
}
bool WZDBObject::get_created() const
{
    return impl->m_created;
}
const WZDBObject* WZDBObject::get_backup() const
{
    return impl->backup();
}

// ---------------------------------------------------------------- variables and scripts

const WZPtrArray<WZVariable>& WZDBObject::variables() const
{
    static const WZPtrArray<WZVariable> none;
    return impl->m_branches ? impl->m_branches->m_variable : none;
}
const WZPtrArray<WZDBScript>& WZDBObject::scripts() const
{
    static const WZPtrArray<WZDBScript> none;
    return impl->m_branches ? impl->m_branches->m_script : none;
}
WZPtrArray<WZVariable>& WZDBObject::edit_variables()
{
    return impl->branches().m_variable;
}
WZPtrArray<WZDBScript>& WZDBObject::edit_scripts()
{
    return impl->branches().m_script;
}

void WZDBObject::set_applied_spec(int specId)
{
    impl->m_specId = specId;
    impl->m_objectSerialised = false;
}

void WZDBObject::clear_trigger_update_vars()
{
    impl->m_triggerUpdateVars = false;
}
