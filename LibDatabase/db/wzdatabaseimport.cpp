// Import and export of whole documents (part of WZDatabase): the complete
// database text written out, and another document merged into this one
// under fresh ids.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"

#include "LibCore/application/wzappstatussetter.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"

#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Whether a spec's text names another spec: after "inherits", or as a
// child's member or default spec ("${Name}", "${Name=Default}",
// "${Member=Name}"). Wider than what rename_spec rewrites ("inherits
// Name;" and "${Name}"), so that no spec is taken as matching one here
// while it names an incoming spec that differs.
bool names_spec(const WZObjectSpec& spec, const std::string& name)
{
    const std::string& text = spec.get_text();
    for (const std::string& form : {"${" + name + "}", "${" + name + "=", "=" + name + "}", "inherits " + name + ";"})
        if (text.find(form) != std::string::npos)
            return true;
    return false;
}

// The application type that the database record carries while an export
// writes it; the database's own type is back whichever way the write ends.
struct KeepAppType
{
    std::string& type;
    const std::string kept;
    ~KeepAppType() { type = kept; }
};

// Gives every spec of the scratch database its corresponding spec here
// (specFor: scratch spec id -> id here).
//
// The built-in specs ("Default" and "TopLevel") correspond to the ones of
// the same name here whatever their texts: every document has them, and a
// copy of either would be one more at every import. An incoming "TopLevel"
// whose text is not part of the "TopLevel" here yet is joined to it after
// a blank line, so that what the imported document allowed at the top
// level is allowed here too, once; the text of an incoming "Default" is
// not brought.
//
// Any other incoming spec corresponds to the spec of the same name here
// when both texts are equal and every incoming spec it names corresponds
// too: equal text naming a spec that differs would mean something else
// here. Each of the others is added under a free name (its own, else the
// name followed by 0, 1, ...), which is neither a name here, nor another
// incoming spec's, nor one given already, so that the renames in the
// incoming texts never rewrite one another. All are added before any is
// parsed, as a spec may name one that comes after it.
int bring_specs(WZDatabase& here, WZDatabase& scratch, std::unordered_map<int, int>& specFor)
{
    const int count = scratch.get_nobjectspecs();
    std::vector<WZObjectSpec*> incoming;
    std::vector<char> matched;
    std::vector<char> builtIn;
    for (int i = 0; i < count; ++i) {
        WZObjectSpec* spec = scratch.get_objectspec_by_index(i);
        const WZObjectSpec* local = here.get_objectspec_by_name(spec->get_name());
        const bool named = spec->get_name() == WZDatabase::C_DefaultSpecName
                           || spec->get_name() == WZDatabase::C_TopLevelSpecName;
        incoming.push_back(spec);
        builtIn.push_back(named && local != nullptr);
        matched.push_back(local != nullptr && (builtIn.back() || local->get_text() == spec->get_text()));
    }
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < count && matched[i] && !builtIn[i]; ++k)
                if (!matched[k] && names_spec(*incoming[i], incoming[k]->get_name())) {
                    matched[i] = false;
                    dropped = true;
                }
    }
    for (int i = 0; i < count; ++i)
        if (matched[i])
            specFor[incoming[i]->get_id()] = here.get_objectspec_by_name(incoming[i]->get_name())->get_id();
    std::vector<int> others;
    for (int i = 0; i < count; ++i)
        if (!matched[i])
            others.push_back(i);

    std::unordered_set<std::string> taken;
    for (int i = 0; i < here.get_nobjectspecs(); ++i)
        taken.insert(here.get_objectspec_by_index(i)->get_name());
    for (const WZObjectSpec* spec : incoming)
        taken.insert(spec->get_name());
    std::vector<std::string> newName(static_cast<size_t>(count));
    for (int i : others) {
        const std::string& own = incoming[i]->get_name();
        std::string name = own;
        if (here.get_objectspec_by_name(own) != nullptr) {
            int n = 0;
            do
                name = own + std::to_string(n++);
            while (taken.count(name) != 0);
        }
        taken.insert(name);
        newName[i] = name;
    }
    for (int i : others)
        if (newName[i] != incoming[i]->get_name())
            WZ_RETURN_ON_WARN(scratch.rename_spec(incoming[i]->get_name(), newName[i]));

    std::vector<WZObjectSpec*> added;
    for (int i : others) {
        auto spec = std::make_unique<WZObjectSpec>(newName[i]);
        spec->set_text(incoming[i]->get_text());
        added.push_back(spec.get());
        WZ_RETURN_ON_WARN(here.add_objectspec(spec.release()));
        specFor[incoming[i]->get_id()] = added.back()->get_id();
    }
    for (WZObjectSpec* spec : added)
        WZ_RETURN_ON_WARN(here.parse_objectspec(*spec, nullptr));

    // Read after the renames, so that the joined text names the specs as
    // they are called here.
    const WZObjectSpec* theirTop = scratch.get_objectspec_by_name(WZDatabase::C_TopLevelSpecName);
    WZObjectSpec* ourTop = here.get_objectspec_by_name(WZDatabase::C_TopLevelSpecName);
    if (theirTop != nullptr && ourTop != nullptr
        && ourTop->get_text().find(theirTop->get_text()) == std::string::npos) {
        WZ_RETURN_ON_WARN(here.set_spec_text(ourTop, ourTop->get_text() + "\n\n" + theirTop->get_text()));
        WZ_RETURN_ON_WARN(here.parse_objectspec(*ourTop, nullptr));
        // A built-in is stored under a new id when its text changes.
        specFor[theirTop->get_id()] = ourTop->get_id();
    }
    return WZErrC_ok;
}

} // namespace

int WZDatabase::export_db(const std::string& fileName, std::string* text, bool refresh, const std::string& appType)
{
    if (!impl->m_isLoaded)
        return wzerror(WZErrC_DatabaseNotLoaded, WZ_HERE, "Database file %s not loaded.", impl->m_names.doc.c_str());
    const WZAppStatusSetter status("Exporting...", true, 1000000);
    if (refresh)
        WZ_RETURN_ON_WARN(update_vars(-1, true));
    if (fileName.empty() && text == nullptr)
        return WZErrC_ok;
    std::ostringstream os;
    if (fileName.empty()) {
        WZ_RETURN_ON_WARN(write(os, /*since=*/0, /*header=*/false, /*operation=*/"", /*fileVersion=*/-1));
        *text = os.str();
        return WZErrC_ok;
    }
    {
        const KeepAppType keep{impl->m_appType, impl->m_appType};
        if (!appType.empty())
            impl->m_appType = appType;
        WZ_RETURN_ON_WARN(write(os, /*since=*/0, /*header=*/false, /*operation=*/"", /*fileVersion=*/-1));
    }
    // Written beside the file and renamed over it once complete: an export
    // that fails (a full disk) leaves the file exported there before.
    WZWriteOptions options;
    options.mode = 0666; // as any file the user makes; the umask applies
    options.keepMode = true;
    options.createSeverity = WZErrSeverityWarnUser;
    options.writeSeverity = WZErrSeverityError;
    options.renameSeverity = WZErrSeverityError;
    WZ_RETURN_ON_WARN(wz_write_file(fileName, os.str(), options));
    return WZErrC_ok;
}

std::string WZDatabase::unread_reason(const std::string& text)
{
    const int code = get_wzerror()->get_code();
    const std::string detail = get_wzerror()->get_details(WZErrAspectSystem);
    std::istringstream again(text);
    WZDBTextSum sum(*again.rdbuf());
    if (sum.finish() == WZDBTextSum::Verdict::Wrong && sum.sum_line().empty())
        return "it was cut short (or changed at its end) after it was written: it says that its sum follows, "
               "and ends without it.";
    if (sum.finish() == WZDBTextSum::Verdict::Wrong)
        return "it was changed after it was written, and no longer matches the sum saved in it. A document "
               "edited by hand reads again once its lines that start with \"!"
               + WZDBTextSum::C_Tag + "!\" (near its start, and one at its end) are removed.";
    if (code == WZErrC_NotADatabase)
        return "it is not a database file.";
    return "it contains invalid data (" + detail + ").";
}

int WZDatabase::check_text(const std::string& text, const std::string& source) const
{
    std::string why;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        why = "it is empty.";
    } else {
        std::unique_ptr<WZDatabase> scratch(create_verification_db(impl->m_appType));
        scratch->set_scratch(true);
        std::istringstream is(text);
        const int pending = get_wzerror()->get_num_pending();
        int read = WZErrC_ok;
        {
            wzdb_impl::ResolveLater later(scratch->impl->m_resolveOnRead); // nothing of it is used
            read = WZ_CATCH_VALUE(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
        }
        if (iswzwarn(read)) {
            why = unread_reason(text);
            get_wzerror()->clear_since(pending);
        } else if (!impl->m_appType.empty() && scratch->get_app_type() != impl->m_appType) {
            why = "it is a " + scratch->get_app_type() + " data file, not a " + impl->m_appType + " one.";
        }
    }
    if (why.empty())
        return WZErrC_ok;
    return wzwarnuser(WZErrC_CorruptDatabase, WZ_HERE, "%s does not read as a document of this application: %s",
                      source.c_str(), why.c_str());
}

// How another document comes in:
//  1. It is read into a scratch database of this database's class, which
//     runs no script (its "on_startup" among them); a failure changes
//     nothing here.
//  2. Its specs get their corresponding specs here (bring_specs).
//  3. Every object but its specs gets a fresh id here, and every id it
//     keeps is changed in one pass: a spec to its corresponding spec, an
//     incoming object to that object's fresh id, the scratch database
//     object to this one, -1 stays; an id that names nothing that came
//     along (a record dropped from the file) becomes -1, as a deleted
//     object's id does, rather than name an unrelated object here.
//  4. The objects move to the end of the index; the containers are rebuilt.
// The scratch specs stay behind: every reference to them already names the
// corresponding spec.
int WZDatabase::import_db(const std::string& fileName, const std::string* text)
{
    const WZAppStatusSetter status("Importing...", true, 1000000);
    // What the import works out for every object shares one time limit.
    const WZScriptWatch::Sweep sweep;
    std::unique_ptr<WZDatabase> scratch(create_verification_db(impl->m_appType));
    scratch->set_scratch(true);
    if (!fileName.empty()) {
        WZ_RETURN_ON_WARN(scratch->read(fileName, /*keepPartial=*/false, /*replayPartial=*/false));
    } else if (text != nullptr) {
        std::istringstream is(*text);
        WZ_RETURN_ON_WARN(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
    }

    std::unordered_map<int, int> specFor;
    WZ_RETURN_ON_WARN(bring_specs(*this, *scratch, specFor));

    std::vector<std::unique_ptr<WZDBObject>> moving;
    {
        std::vector<WZDBObject*> released = scratch->impl->m_object.release_all();
        moving.reserve(released.size());
        for (WZDBObject* object : released)
            moving.emplace_back(object);
    }
    WZ_RETURN_ON_WARN(scratch->clear_containers());
    std::unordered_map<int, int> freshId;
    freshId.reserve(moving.size());
    for (auto& object : moving) {
        if (dynamic_cast<const WZObjectSpec*>(object.get()) != nullptr)
            object.reset();
        else
            freshId[object->get_id()] = allocate_id();
    }
    const int scratchId = scratch->get_id();
    const auto follow = [&](int id) {
        if (id == -1)
            return -1;
        if (id == scratchId)
            return get_id();
        const auto spec = specFor.find(id);
        if (spec != specFor.end())
            return spec->second;
        const auto moved = freshId.find(id);
        return moved != freshId.end() ? moved->second : -1;
    };
    std::vector<WZDBObject*> arrived;
    arrived.reserve(freshId.size());
    for (auto& owned : moving) {
        if (!owned)
            continue;
        WZDBObject* object = owned.release();
        const int id = freshId[object->get_id()];
        object->set_id(id, object->get_create_time(), /*fresh=*/true);
        object->remap_ids(follow);
        object->mark_changed(WZ_HERE, true);
        impl->m_object.add(object, id);
        arrived.push_back(object);
    }
    // No object may point into the scratch database once it is gone; the
    // deleted records, which the containers skip, are set here too.
    for (WZDBObject* object : arrived) {
        const int parentId = object->get_parent_id();
        WZDBObject* parent = parentId < 0 ? nullptr : get_object_by_id(parentId);
        object->set_parent_ptr(parentId < 0 ? nullptr : (parent ? parent : this), this);
    }
    WZ_RETURN_ON_WARN(resolve_containers());
    return WZErrC_ok;
}
