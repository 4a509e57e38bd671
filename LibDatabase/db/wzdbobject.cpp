#include "LibDatabase/db/wzdbobject.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzsanitizer.h"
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
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

#if WZ_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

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

// A stamp as the microseconds after the object's creation, the form the
// included changes are kept in; false when either is no date.
// Counted from the fields as stored (a load ties every marked record), so
// that every host counts the same from the same text.
long long day_number(const WZDate& date)
{
    const long long year = date.get_year() - 1;
    return year * 365 + year / 4 - year / 100 + year / 400 + date.get_day_of_year();
}

bool stamp_key(const WZDate& stamp, const WZDate& created, long long& key)
{
    if (!stamp.is_ok() || !created.is_ok())
        return false;
    const long long seconds = (day_number(stamp) - day_number(created)) * WZDate::C_DaySecs
                              + (stamp.get_second_of_day() - created.get_second_of_day());
    key = seconds * 1000000LL + (stamp.get_microsecond() - created.get_microsecond());
    return true;
}

// The shared copy of a host name; null for an empty one.
inline const std::string* intern_host(const char* text, size_t size)
{
    WZDBTag shared;
    shared.assign(text, size);
    return shared.empty() ? nullptr : &shared.str();
}

// Reads a date of a version mark; false for a text no writer makes (the
// stored form is digits and '-' only), which the general reader would take
// for some date of its own.
bool read_mark_date(const char* text, size_t size, WZDate& date)
{
    if (wzdate_parse_written(text, size, date))
        return true;
    for (size_t i = 0; i < size; ++i)
        if ((text[i] < '0' || text[i] > '9') && text[i] != '-')
            return false;
    wzdate_parse_stored(text, size, date);
    return date.is_ok();
}

bool same_host(const std::string* a, const std::string* b)
{
    return a == b || (a != nullptr && b != nullptr && *a == *b);
}

using Included = std::vector<std::pair<const std::string*, long long>>;

// Whether a includes every change b includes.
bool covers(const Included& a, const Included& b)
{
    for (const auto& change : b) {
        const auto found = std::find_if(a.begin(), a.end(), [&](const std::pair<const std::string*, long long>& in) {
            return same_host(in.first, change.first);
        });
        if (found == a.end() || found->second < change.second)
            return false;
    }
    return true;
}

// The stored text of the included changes: "host:microseconds" joined by
// ',', a ',' or '%' in a host name written as "%2C" or "%25".
std::string included_text(const Included& included)
{
    std::string text;
    for (const auto& change : included) {
        if (!text.empty())
            text += ',';
        for (const char c : *change.first) {
            if (c == ',')
                text += "%2C";
            else if (c == '%')
                text += "%25";
            else
                text += c;
        }
        text += ':';
        text += std::to_string(change.second);
    }
    return text;
}

// Reads what included_text made; false for a text that is not one, names
// a host twice or more hosts than a version names.
bool parse_included(const char* text, size_t size, Included& included)
{
    included.clear();
    included.reserve(static_cast<size_t>(std::count(text, text + size, ',')) + 1);
    size_t start = 0;
    while (start < size) {
        const char* end = static_cast<const char*>(std::memchr(text + start, ',', size - start));
        const size_t stop = end != nullptr ? static_cast<size_t>(end - text) : size;
        size_t colon = stop;
        while (colon > start && text[colon - 1] != ':')
            --colon;
        if (colon <= start + 1 || colon == stop || static_cast<int>(included.size()) >= WZDBObject::C_MaxIncludedHosts)
            return false;
        long long key = 0;
        const auto number = std::from_chars(text + colon, text + stop, key);
        if (number.ec != std::errc() || number.ptr != text + stop)
            return false;
        // The host name ends at the ':' before the number.
        const size_t hostEnd = colon - 1;
        const std::string* shared = nullptr;
        if (std::memchr(text + start, '%', hostEnd - start) == nullptr) {
            shared = intern_host(text + start, hostEnd - start);
        } else {
            std::string host;
            for (size_t i = start; i < hostEnd; ++i) {
                if (text[i] != '%') {
                    host += text[i];
                    continue;
                }
                if (i + 3 > hostEnd || text[i + 1] != '2' || (text[i + 2] != 'C' && text[i + 2] != '5'))
                    return false;
                host += text[i + 2] == 'C' ? ',' : '%';
                i += 2;
            }
            shared = intern_host(host.data(), host.size());
        }
        for (const auto& change : included)
            if (same_host(change.first, shared))
                return false;
        included.emplace_back(shared, key);
        start = stop + 1;
    }
    return !included.empty();
}

// Reads the place in the order kept after the included changes:
// "<at>.<count>.<installation>"; false for a text no writer makes.
bool parse_order(const char* text, size_t size, long long& at, int& count, const std::string*& device)
{
    const char* end = text + size;
    const auto first = std::from_chars(text, end, at);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.')
        return false;
    const auto second = std::from_chars(first.ptr + 1, end, count);
    if (second.ec != std::errc() || count < 0 || second.ptr == end || *second.ptr != '.' || second.ptr + 1 == end)
        return false;
    device = intern_host(second.ptr + 1, static_cast<size_t>(end - second.ptr - 1));
    return device != nullptr;
}

// This installation, as the order names makers: the start of its id, which
// tells apart two hosts of one name.
const std::string* device_here()
{
    const std::string id = WZCloudService::install_id().substr(0, 8);
    const std::string* device = intern_host(id.data(), id.size());
    return device != nullptr ? device : intern_host("-", 1);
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
            impl->m_version.reset(new Version(*other.impl->m_version));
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
        d.add_entry("impl->m_version->base", wzdb_date_text(impl->m_version->base));
        d.add_entry("impl->m_version->madeAt", wzdb_date_text(impl->m_version->madeAt));
        d.add_entry("impl->m_version->host", impl->m_version->host ? *impl->m_version->host : C_WZEmptyString);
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

const std::string& WZDBObject::get_modify_host() const
{
    if (impl->m_version && impl->m_version->host)
        return *impl->m_version->host;
    // As created: the creating host made it (a stamp that is not the
    // creation time is a change of an older program's or of none named).
    if (impl->m_modifyTime == impl->m_createTime || impl->m_modifyTime.is_blank())
        return get_create_host();
    return C_WZEmptyString;
}

const WZDate& WZDBObject::get_base_time() const
{
    return impl->m_version ? impl->m_version->base : WZDate::C_Blank;
}

const WZDate& WZDBObject::get_made_at() const
{
    if (impl->m_version && !impl->m_version->madeAt.is_blank())
        return impl->m_version->madeAt;
    return impl->m_modifyTime;
}

// A block of versions a load carves, one after the other, on one thread;
// each goes with its object, on any thread. It counts the versions it
// holds that are not gone yet, counting at the start every one it has
// room for (the room never carved is counted gone when the thread leaves
// the block), and one more while the thread carves from it: it is freed
// when the count reaches 0.
struct WZDBObject::VersionBlock
{
    static constexpr size_t C_Versions = 64;

    std::atomic<size_t> live{C_Versions + 1};
    alignas(Version) unsigned char room[C_Versions][sizeof(Version)];

    void drop(size_t count)
    {
        if (live.fetch_sub(count, std::memory_order_acq_rel) != count)
            return;
#if WZ_ADDRESS_SANITIZER
        ASAN_UNPOISON_MEMORY_REGION(room, sizeof room);
#endif
        delete this;
    }
};

WZDBObject::Version* WZDBObject::make_loaded_version()
{
    // The block the thread carves from: left when full and at the
    // thread's end.
    struct Carver
    {
        VersionBlock* block = nullptr;
        size_t used = 0;

        void leave()
        {
            if (block != nullptr)
                block->drop(VersionBlock::C_Versions - used + 1);
            block = nullptr;
        }
        ~Carver() { leave(); }
    };
    thread_local Carver carver;
    if (carver.block == nullptr || carver.used == VersionBlock::C_Versions) {
        carver.leave();
        carver.block = new VersionBlock;
        carver.used = 0;
    }
    Version* version = new (carver.block->room[carver.used++]) Version;
    version->home.block = carver.block;
    return version;
}

void WZDBObject::VersionDelete::operator()(Version* version) const
{
    VersionBlock* block = version->home.block;
    if (block == nullptr) {
        delete version;
        return;
    }
    version->~Version();
#if WZ_ADDRESS_SANITIZER
    // Its room is never carved again: a use after its end is caught.
    ASAN_POISON_MEMORY_REGION(version, sizeof(Version));
#endif
    block->drop(1);
}

void WZDBObject::UnreadText::assign(const char* text, size_t size)
{
    m_size = size;
    if (size <= C_InPlace) {
        std::memcpy(m_inPlace, text, size);
        m_long.clear();
    } else {
        m_long.assign(text, size);
    }
}

std::string WZDBObject::UnreadText::take()
{
    std::string text = m_size <= C_InPlace ? std::string(m_inPlace, m_size) : std::move(m_long);
    m_long.clear();
    m_size = 0;
    return text;
}

void WZDBObject::read_included() const
{
    Version* version = impl->m_version.get();
    if (version == nullptr || version->includedText.empty())
        return;
    const std::string text = version->includedText.take();
    // The place in the order follows the included changes after a ';'
    // (which an older program cannot read, so it takes such a version as
    // one without included changes).
    const size_t semi = text.rfind(';');
    const size_t listSize = semi == std::string::npos ? text.size() : semi;
    version->ordered = semi != std::string::npos
                       && parse_order(text.data() + semi + 1, text.size() - semi - 1, version->orderAt,
                                      version->orderCount, version->device);
    // The included changes are tied to the stamp they were written with:
    // the maker's own change is this version's stamp. An older program
    // keeps them unread on a change of its own; they are then another
    // version's and count for nothing, as do changes that cannot be read.
    long long key = 0;
    const std::string& maker = get_modify_host();
    if ((semi != std::string::npos && !version->ordered) || !parse_included(text.data(), listSize, version->included)
        || maker.empty() || !stamp_key(impl->m_modifyTime, impl->m_createTime, key)
        || std::none_of(version->included.begin(), version->included.end(),
                        [&](const std::pair<const std::string*, long long>& change) {
                            return change.second == key && *change.first == maker;
                        })) {
        version->included.clear();
        version->ordered = false;
    }
}

WZDBObject::Included WZDBObject::included_changes() const
{
    read_included();
    if (impl->m_version && !impl->m_version->included.empty())
        return impl->m_version->included;
    // As created, the object includes its creation by the creating host.
    if ((!impl->m_version || !impl->m_version->host) && impl->m_createHost && impl->m_createTime.is_ok()
        && (impl->m_modifyTime == impl->m_createTime || impl->m_modifyTime.is_blank()))
        return Included{{impl->m_createHost, 0}};
    return Included();
}

std::vector<std::pair<std::string, long long>> WZDBObject::get_included() const
{
    std::vector<std::pair<std::string, long long>> list;
    for (const auto& change : included_changes())
        list.emplace_back(*change.first, change.second);
    return list;
}

bool WZDBObject::names_unmade_change(const WZDBObject& held, const std::string& host) const
{
    if (host.empty() || held.get_modify_host() != host)
        return false;
    if (get_modify_host() == host && held.get_modify_time() < get_modify_time())
        return true;
    long long newest = 0;
    if (!stamp_key(held.get_modify_time(), held.get_create_time(), newest))
        return false;
    for (const auto& change : included_changes())
        if (*change.first == host && change.second > newest)
            return true;
    return false;
}

bool WZDBObject::follows(const WZDBObject& other) const
{
    // What each includes, through the whole chain of versions between.
    const Included mine = included_changes();
    if (!mine.empty()) {
        const Included theirs = other.included_changes();
        if (!theirs.empty() && covers(mine, theirs) && !covers(theirs, mine))
            return true;
    }
    const WZDate& base = get_base_time();
    if (base.is_ok() && base == other.get_modify_time())
        return true;
    // A host's stamps only grow: what it made later, it made after the
    // earlier version (whatever it held between the two).
    const std::string& host = get_modify_host();
    return !host.empty() && host == other.get_modify_host() && other.get_modify_time() < get_modify_time();
}

bool WZDBObject::has_order() const
{
    read_included();
    return impl->m_version && impl->m_version->ordered;
}

int WZDBObject::compare_order(const WZDBObject& other) const
{
    read_included();
    other.read_included();
    const Version& mine = *impl->m_version;
    const Version& theirs = *other.impl->m_version;
    if (mine.orderAt != theirs.orderAt)
        return mine.orderAt < theirs.orderAt ? -1 : 1;
    if (mine.orderCount != theirs.orderCount)
        return mine.orderCount < theirs.orderCount ? -1 : 1;
    const WZDate& made = get_made_at();
    const WZDate& otherMade = other.get_made_at();
    if (made != otherMade)
        return made < otherMade ? -1 : 1;
    if (!same_host(mine.device, theirs.device))
        return *mine.device < *theirs.device ? -1 : 1;
    return get_modify_host().compare(other.get_modify_host());
}

bool WZDBObject::includes(const WZDBObject& other) const
{
    const std::string& maker = other.get_modify_host();
    long long key = 0;
    if (maker.empty() || !stamp_key(other.get_modify_time(), other.get_create_time(), key))
        return false;
    for (const auto& change : included_changes())
        if (*change.first == maker)
            return change.second >= key;
    return false;
}

bool WZDBObject::join_included(const WZDBObject& other, bool withHead)
{
    Included included = included_changes();
    if (included.empty() || !impl->m_version)
        return false;
    const std::string& otherMaker = other.get_modify_host();
    long long otherKey = 0;
    const bool head = !otherMaker.empty() && stamp_key(other.get_modify_time(), other.get_create_time(), otherKey);
    bool changed = false;
    for (const auto& change : other.included_changes()) {
        // The other's own change, lost to this version, is not taken.
        if (!withHead && head && change.second == otherKey && *change.first == otherMaker)
            continue;
        const auto found = std::find_if(
            included.begin(), included.end(),
            [&](const std::pair<const std::string*, long long>& in) { return same_host(in.first, change.first); });
        if (found == included.end()) {
            included.push_back(change);
            changed = true;
        } else if (found->second < change.second) {
            found->second = change.second;
            changed = true;
        }
    }
    if (!changed)
        return false;
    // The maker's own entry stays this version's stamp (no copy can hold a
    // later change of the maker that this version follows), and too many
    // hosts forget the oldest others.
    long long key = 0;
    const std::string* maker = impl->m_version->host;
    if (maker != nullptr && stamp_key(impl->m_modifyTime, impl->m_createTime, key))
        for (auto& change : included)
            if (same_host(change.first, maker))
                change.second = key;
    while (static_cast<int>(included.size()) > C_MaxIncludedHosts) {
        auto oldest = included.end();
        for (auto it = included.begin(); it != included.end(); ++it)
            if (!same_host(it->first, maker) && (oldest == included.end() || it->second < oldest->second))
                oldest = it;
        included.erase(oldest);
    }
    impl->m_version->included = std::move(included);
    mark_update();
    return true;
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
    probe->impl->m_version.reset(impl->m_version ? new Version(*impl->m_version) : nullptr);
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
    if (useNow) {
        // The database record is its own database; an object of none takes
        // the clock as it is.
        WZDatabase* database = impl->m_ownerDatabase ? impl->m_ownerDatabase : dynamic_cast<WZDatabase*>(this);
        if (database == nullptr) {
            impl->m_modifyTime = WZDateUtils::now();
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
    // Whose version the object held is judged as it was (get_modify_host
    // looks at the stamp, which the caller has moved on).
    const WZDate stamp = impl->m_modifyTime;
    impl->m_modifyTime = before;
    const bool ours = get_modify_host() == here;
    Included included = included_changes();
    // The place of the version held: its own, or for one of an older
    // program (or none) its stamp.
    long long heldAt = 0;
    int heldCount = 0;
    bool held = false;
    if (impl->m_version && impl->m_version->ordered) {
        heldAt = impl->m_version->orderAt;
        heldCount = impl->m_version->orderCount;
        held = true;
    } else {
        held = stamp_key(before, impl->m_createTime, heldAt);
    }
    impl->m_modifyTime = stamp;
    if (!impl->m_version)
        impl->m_version.reset(new Version);
    Version& version = *impl->m_version;
    if (!ours) {
        version.base = before.is_ok() ? before : WZDate::C_Blank;
        version.host = intern_location(here);
    } else if (version.host == nullptr) {
        version.host = intern_location(here);
    }
    if (clock == stamp)
        version.madeAt.set_blank();
    else
        version.madeAt = clock;
    // The new version includes all the one it was made from did, and this
    // change; too many hosts forget the oldest change of another host.
    long long key = 0;
    long long clockAt = 0;
    if (!stamp_key(stamp, impl->m_createTime, key) || !stamp_key(clock, impl->m_createTime, clockAt)) {
        version.included.clear();
        version.ordered = false;
        return;
    }
    // Never before the version it was made from: a clock behind it (or a
    // version made at the same reading) counts on from there.
    version.ordered = true;
    version.device = device_here();
    if (held && !(heldAt < clockAt)) {
        version.orderAt = heldAt;
        version.orderCount = heldCount + 1;
    } else {
        version.orderAt = clockAt;
        version.orderCount = 0;
    }
    version.included = std::move(included);
    const std::string* shared = intern_location(here);
    const auto mine = std::find_if(
        version.included.begin(), version.included.end(),
        [&](const std::pair<const std::string*, long long>& in) { return same_host(in.first, shared); });
    if (mine != version.included.end())
        mine->second = key;
    else
        version.included.emplace_back(shared, key);
    while (static_cast<int>(version.included.size()) > C_MaxIncludedHosts) {
        auto oldest = version.included.end();
        for (auto it = version.included.begin(); it != version.included.end(); ++it)
            if (!same_host(it->first, shared) && (oldest == version.included.end() || it->second < oldest->second))
                oldest = it;
        version.included.erase(oldest);
    }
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
        impl->m_version.reset(make_loaded_version());
        Version& version = *impl->m_version;
        // A mark that cannot be read is no mark: the version is then known
        // by its stamp alone, as one of an older program.
        bool readable = true;
        if (has(S_MB))
            readable = read_mark_date(found[S_MB].value, found[S_MB].valueSize, version.base);
        if (has(S_MH))
            version.host = intern_host(found[S_MH].value, found[S_MH].valueSize);
        if (has(S_MW))
            readable = read_mark_date(found[S_MW].value, found[S_MW].valueSize, version.madeAt) && readable;
        // Read when asked for (read_included).
        if (has(S_MV))
            version.includedText.assign(found[S_MV].value, found[S_MV].valueSize);
        if (!readable)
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
        if (const Version* version = impl->m_version.get()) {
            if (!version->base.is_blank())
                WZ_RETURN_ON_WARN(wzdb_write_date(*out, prefix, "MB", version->base));
            // Left out while the creating host holds the object as created.
            if (version->host && (version->host != impl->m_createHost || impl->m_modifyTime != impl->m_createTime))
                WZ_RETURN_ON_WARN(wzdb_write_text(*out, prefix, "MH", *version->host));
            if (!version->madeAt.is_blank() && version->madeAt != impl->m_modifyTime)
                WZ_RETURN_ON_WARN(wzdb_write_date(*out, prefix, "MW", version->madeAt));
            read_included();
            if (!version->included.empty()) {
                std::string text = included_text(version->included);
                if (version->ordered) {
                    text += ';';
                    text += std::to_string(version->orderAt);
                    text += '.';
                    text += std::to_string(version->orderCount);
                    text += '.';
                    text += *version->device;
                }
                WZ_RETURN_ON_WARN(wzdb_write_text(*out, prefix, "MV", text));
            }
        }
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
