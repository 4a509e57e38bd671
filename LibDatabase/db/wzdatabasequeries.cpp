// The database's specs and queries: parsing, applying and looking them up.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbrecord.h"

#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbchecker.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzobjectspecchild.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzspecparser.h"
#include "LibDatabase/db/wzvariable.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

const WZDBContainer<WZQuery>* query_container(const WZDatabase& db)
{
    return dynamic_cast<const WZDBContainer<WZQuery>*>(db.get_container(WZDatabase::C_QueryTag));
}

} // namespace

WZQuery* WZDatabase::create_query()
{
    return new WZQuery();
}

int WZDatabase::get_nqueries() const
{
    const WZDBContainer<WZQuery>* queries = query_container(*this);
    return queries ? queries->m_object.size() : 0;
}

WZQuery* WZDatabase::get_query_no(int index) const
{
    const WZDBContainer<WZQuery>* queries = query_container(*this);
    return queries ? queries->m_object.get(index) : nullptr;
}

WZQuery* WZDatabase::get_query_id(int id) const
{
    return dynamic_cast<WZQuery*>(get_object_by_id(id));
}

WZQuery* WZDatabase::get_query_by_name(const std::string& name) const
{
    for (int i = 0; i < get_nqueries(); ++i) {
        WZQuery* query = get_query_no(i);
        if (query && query->get_name() == name)
            return query;
    }
    return nullptr;
}

int WZDatabase::add_query(WZQuery* query)
{
    if (query == nullptr)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(add_object(query, this, C_QueryTag, "", -1, "Add query", -1));
    return WZErrC_ok;
}

int WZDatabase::delete_query(int id)
{
    WZ_RETURN_ON_WARN(delete_object(id, "Delete query"));
    return WZErrC_ok;
}

int WZDatabase::parse_queries(bool goOn)
{
    for (int i = 0; i < get_nqueries(); ++i) {
        WZQuery* query = get_query_no(i);
        if (query == nullptr)
            continue;
        const int ret = WZ_PASS_ON(query->parse(false, nullptr));
        if (iswzerr(ret) || (iswzwarn(ret) && !goOn))
            return ret;
        // Going on, a query that does not parse is reported to the error
        // handlers (the error log) and no longer pending: left there, it
        // would be taken as the failure of whatever comes next.
        get_wzerror()->handle_last_warning(ret);
    }
    return WZErrC_ok;
}

bool WZDatabase::is_spec_derived_from(int baseId, int specId) const
{
    if (baseId == specId)
        return true;
    const WZObjectSpec* base = get_objectspec_by_id(baseId);
    const WZObjectSpec* spec = get_objectspec_by_id(specId);
    if (base == nullptr || spec == nullptr)
        return false;
    for (int i = 0; i < spec->get_ninherited(); ++i) {
        if (spec->get_inherited_by_index(i) == base->get_name())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- specs

const int WZDatabase::C_MaxInheritDepth = 64;

namespace {

const WZDBContainer<WZObjectSpec>* spec_container(const WZDatabase& db)
{
    return dynamic_cast<const WZDBContainer<WZObjectSpec>*>(db.get_container(WZDatabase::C_SpecTag));
}

int spec_warning(const char* file, int line, const std::string& text)
{
    return wzwarnuser(WZErrC_FileLineInvalid, wzlocation(file, line), "%s", text.c_str());
}

// The specs whose parse is under way, innermost last: an inherited spec
// met again there is a cycle, which would otherwise recurse without end.
thread_local std::vector<const WZObjectSpec*> t_parsing;

struct ParsingSpec
{
    explicit ParsingSpec(const WZObjectSpec& spec) { t_parsing.push_back(&spec); }
    ~ParsingSpec() { t_parsing.pop_back(); }
    ParsingSpec(const ParsingSpec&) = delete;
    ParsingSpec& operator=(const ParsingSpec&) = delete;
};

// The specs parsed well in the pass under way, each with its height (the
// levels of its longest inheritance chain, itself included). A spec that
// inherits another parsed its bases again, and the names a merge adds (the
// bases' own bases) were walked too, so that a chain of specs each
// inheriting the one before was parsed 2^n times. A pass is the outermost
// parse_objectspec or parse_objectspecs; a spec parsed well in it is not
// parsed again until the pass ends. One that failed is parsed again when
// met, so that its own message is raised where it is asked for; the depth
// bound reads the heights, so that a spec fails as it would if its bases
// were parsed again.
thread_local std::unordered_map<const WZObjectSpec*, int>* t_parsedWell = nullptr;

class ParsePass
{
public:
    ParsePass()
        : m_outer(t_parsedWell == nullptr)
    {
        if (m_outer)
            t_parsedWell = &m_parsed;
    }
    ~ParsePass()
    {
        if (m_outer)
            t_parsedWell = nullptr;
    }
    ParsePass(const ParsePass&) = delete;
    ParsePass& operator=(const ParsePass&) = delete;

private:
    bool m_outer;
    std::unordered_map<const WZObjectSpec*, int> m_parsed;
};

std::string slot_text(const std::string& comment)
{
    return "# " + comment + "\n$[" + WZDatabase::C_DefaultChildName + "] = ${" + WZDatabase::C_DefaultSpecName
           + "}[];\n";
}

} // namespace

int WZDatabase::get_nobjectspecs() const
{
    const WZDBContainer<WZObjectSpec>* specs = spec_container(*this);
    return specs ? specs->m_object.size() : 0;
}

WZObjectSpec* WZDatabase::get_objectspec_by_index(int index) const
{
    const WZDBContainer<WZObjectSpec>* specs = spec_container(*this);
    return specs ? specs->m_object.get(index) : nullptr;
}

int WZDatabase::default_spec_id() const
{
    const WZObjectSpec* spec = get_objectspec_by_name(C_DefaultSpecName);
    return spec ? spec->get_id() : -1;
}

int WZDatabase::get_objectspec_id_for_name(const std::string& name) const
{
    const WZObjectSpec* spec = get_objectspec_by_name(name);
    return spec ? spec->get_id() : default_spec_id();
}

int WZDatabase::add_sysquants(WZObjectSpec&)
{
    return WZErrC_ok;
}

int WZDatabase::parse_objectspec(WZObjectSpec& spec, int* errLine)
{
    const ParsePass pass;
    if (t_parsedWell->count(&spec) != 0)
        return WZErrC_ok;
    int height = 1;
    const int ret = WZ_PASS_ON(parse_objectspec_once(spec, errLine, height));
    if (!iswzwarn(ret))
        (*t_parsedWell)[&spec] = height;
    return ret;
}

int WZDatabase::parse_objectspec_once(WZObjectSpec& spec, int* errLine, int& height)
{
    int ret = WZ_PASS_ON(spec.clear_variables());
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(add_sysquants(spec));
    if (iswzwarn(ret))
        return ret;
    ret = WZ_PASS_ON(spec.parse(errLine));
    if (iswzwarn(ret))
        return ret;
    // The names in the messages below come with the document: shown as
    // shown texts are.
    const std::string name = wz_short_text(spec.get_name());
    if (static_cast<int>(t_parsing.size()) >= C_MaxInheritDepth)
        return spec_warning(__FILE__, __LINE__,
                            "Spec Inheritance Error: " + name + " Inherits through more than "
                                + std::to_string(C_MaxInheritDepth) + " levels.");
    const ParsingSpec parsing(spec);
    // The merges append the bases' own inherited names while this walks.
    for (int i = 0; i < spec.get_ninherited(); ++i) {
        const std::string inherited = spec.get_inherited_by_index(i);
        WZObjectSpec* base = get_objectspec_by_name(inherited);
        if (base == nullptr)
            return spec_warning(__FILE__, __LINE__,
                                "Spec Inheritance Error: " + name + " Could not find inherited spec name "
                                    + wz_short_text(inherited) + ".");
        if (std::find(t_parsing.begin(), t_parsing.end(), base) != t_parsing.end())
            return spec_warning(__FILE__, __LINE__,
                                "Spec Inheritance Error: " + name + " Inherits itself through "
                                    + wz_short_text(inherited) + ".");
        const auto parsed = t_parsedWell->find(base);
        // Parsed again, its deepest base would be met this deep.
        const bool tooDeep = parsed != t_parsedWell->end()
                             && static_cast<int>(t_parsing.size()) + parsed->second - 1 >= C_MaxInheritDepth;
        ret = parsed != t_parsedWell->end() ? WZErrC_ok : WZ_PASS_ON(parse_objectspec(*base, nullptr));
        if (iswzerr(ret))
            return ret;
        if (iswzwarn(ret) || tooDeep) {
            // The base's own message is reported when the base is parsed.
            if (iswzwarn(ret))
                get_wzerror()->clear_last_error();
            return spec_warning(__FILE__, __LINE__,
                                "Spec Error: " + name + " Error in inherited spec " + wz_short_text(inherited) + ".");
        }
        height = std::max(height, 1 + t_parsedWell->at(base));
        ret = WZ_PASS_ON(spec.apply_inheritance(*base));
        if (iswzwarn(ret))
            return ret;
    }
    for (int i = 0; i < spec.get_nchildren(); ++i) {
        WZObjectSpecChild* child = spec.get_child_by_index(i);
        const WZObjectSpec* member = get_objectspec_by_name(child->get_spec_name());
        if (member == nullptr) {
            child->set_spec_id(-1);
            if (errLine)
                *errLine = child->get_lineno();
            return spec_warning(__FILE__, __LINE__,
                                "Child Spec Error: " + name + ":" + std::to_string(child->get_lineno())
                                    + " Could not find child spec name " + wz_short_text(child->get_spec_name()) + ".");
        }
        child->set_spec_id(member->get_id());
        int defaultId = member->get_id();
        if (!child->get_default_spec().empty()) {
            const WZObjectSpec* fallback = get_objectspec_by_name(child->get_default_spec());
            if (fallback == nullptr) {
                if (errLine)
                    *errLine = child->get_lineno();
                return spec_warning(__FILE__, __LINE__,
                                    "Child Default Spec Error: " + name + ":" + std::to_string(child->get_lineno())
                                        + " Could not find child spec name " + wz_short_text(child->get_default_spec())
                                        + ".");
            }
            defaultId = fallback->get_id();
        }
        child->set_defaultspecid(defaultId);
    }
    return WZErrC_ok;
}

int WZDatabase::parse_objectspecs(bool keepGoing)
{
    const ParsePass pass;
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        WZObjectSpec* spec = get_objectspec_by_index(i);
        const int ret = WZ_PASS_ON(parse_objectspec(*spec, nullptr));
        if (iswzerr(ret) || (iswzwarn(ret) && !keepGoing))
            return ret;
    }
    return WZErrC_ok;
}

int WZDatabase::add_objectspec(WZObjectSpec* spec)
{
    if (spec == nullptr)
        return WZErrC_ok;
    const int ret = WZ_PASS_ON(add_object(spec, this, C_SpecTag, "", -1, "Add objectspec", -1));
    if (iswzwarn(ret))
        return ret;
    return WZ_PASS_ON(add_sysquants(*spec));
}

// The highest ids, which allocate_id never hands out.
const int WZDatabase::C_DefaultSpecId = INT_MAX - 2;
const int WZDatabase::C_TopLevelSpecId = INT_MAX - 1;

int WZDatabase::create_default_spec()
{
    const struct
    {
        const std::string& name;
        int id;
        const char* comment;
    } builtIn[] = {
        {C_DefaultSpecName, C_DefaultSpecId, "Default objects can also have default objects as children"},
        {C_TopLevelSpecName, C_TopLevelSpecId, "Allow Default objects at the top level of the database"},
    };
    // A redo or a journal replay can bring back a stored spec of a built-in's
    // name over a document that made the built-in: the stored one wins.
    auto& kept = impl->m_builtInSpecs;
    const auto stored = [this](const std::unique_ptr<WZObjectSpec>& b) {
        for (int i = 0; i < impl->m_object.size(); ++i) {
            const auto* spec = dynamic_cast<const WZObjectSpec*>(impl->m_object[i]);
            if (spec && spec->get_obj_state() != E_Deleted && spec->get_name() == b->get_name())
                return true;
        }
        return false;
    };
    const size_t before = kept.size();
    kept.erase(std::remove_if(kept.begin(), kept.end(), stored), kept.end());
    if (kept.size() != before)
        WZ_RETURN_ON_WARN(resolve_containers());
    // The missing ones are all made first, so that the containers are
    // rebuilt once for them (a rebuild visits every object of the document).
    std::vector<std::pair<WZObjectSpec*, int>> made;
    for (const auto& b : builtIn) {
        if (get_objectspec_by_name(b.name) != nullptr)
            continue;
        // Not added as an object: no id is allocated, nothing is journalled
        // or saved, and the objects of the document keep their positions.
        auto spec = std::make_unique<WZObjectSpec>(b.name);
        spec->set_text(slot_text(b.comment));
        spec->set_id(b.id, get_create_time(), false);
        spec->set_parent(this, C_SpecTag, "", this);
        made.emplace_back(spec.get(), b.id);
        impl->m_builtInSpecs.push_back(std::move(spec));
    }
    if (made.empty())
        return WZErrC_ok;
    // The built-ins belong to the spec container alone, where a rebuild of
    // the containers puts them ahead of the stored specs: only that
    // container is refilled, in that order, rather than every container of
    // the document rebuilt again right after the load built them. The
    // stored specs are the ones the container already lists (the name
    // look-ups above rely on it too), so the document's objects are not
    // looked through again; a spec a rebuild would leave out stays out.
    std::vector<WZObjectSpec*> listed;
    if (get_container(C_SpecTag) == &impl->m_objectSpec) {
        for (WZObjectSpec* spec : impl->m_objectSpec.m_object)
            if (!is_builtin_spec(*spec) && spec->get_parent_id() == get_id() && spec->get_obj_state() != E_Deleted
                && spec->get_container_tag() == C_SpecTag)
                listed.push_back(spec);
    }
    WZ_RETURN_ON_WARN(impl->m_objectSpec.clear());
    for (const auto& spec : impl->m_builtInSpecs)
        WZ_RETURN_ON_WARN(impl->m_objectSpec.add_object(spec.get()));
    for (WZObjectSpec* spec : listed)
        WZ_RETURN_ON_WARN(impl->m_objectSpec.add_object(spec));
    for (const auto& spec : made) {
        WZ_RETURN_ON_WARN(parse_objectspec(*spec.first, nullptr));
        if (spec.second == C_TopLevelSpecId && get_specid() < 0)
            WZ_RETURN_ON_WARN(apply_objectspec(*spec.first));
    }
    return WZErrC_ok;
}

bool WZDatabase::is_builtin_spec(const WZObjectSpec& spec) const
{
    for (const auto& b : impl->m_builtInSpecs)
        if (b.get() == &spec)
            return true;
    return false;
}

int WZDatabase::set_spec_text(WZObjectSpec*& spec, const std::string& text)
{
    if (spec == nullptr || spec->get_text() == text)
        return WZErrC_ok;
    if (is_builtin_spec(*spec))
        return WZ_PASS_ON(store_builtin_spec(spec, text));
    spec->set_text(text);
    spec->mark_changed(WZDB_HERE, true);
    return WZErrC_ok;
}

int WZDatabase::apply_objectspec_to_db(WZDBObject* object, int specId, bool creating)
{
    if (object == nullptr || !object->uses_spec() || object->get_obj_state() == E_Deleted)
        return WZErrC_ok;
    WZObjectSpec* spec = get_objectspec_by_id(specId);
    if (spec == nullptr)
        spec = object->get_specid() < 0 ? get_objectspec_by_name(C_DefaultSpecName)
                                        : get_objectspec_by_id(object->get_specid());
    if (spec == nullptr && object->get_specid() >= 0) {
        // An id that names no spec (a spec's addition undone, a merged
        // file) must not stop every later load: the object takes "Default"
        // and the user is told which object it was.
        spec = get_objectspec_by_name(C_DefaultSpecName);
        if (spec != nullptr)
            wzwarnuser(WZErrC_InvalidValue, wzlocation(__FILE__, __LINE__),
                       "Object %d names the spec id %d, which does not exist: it now uses the spec \"%s\".",
                       object->get_id(), object->get_specid(), C_DefaultSpecName.c_str());
    }
    // A database without its built-in specs (made by create_default_spec)
    // has nothing to give an object without a spec.
    if (spec == nullptr && object->get_specid() < 0)
        return WZErrC_ok;
    if (spec == nullptr)
        return wzerror(WZErrC_Error, wzlocation(__FILE__, __LINE__), "Could not find the object spec for ID %d",
                       object->get_id());
    int ret = WZ_PASS_ON(object->apply_objectspec(*spec));
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    // Children are found through the object's containers, and most objects
    // have none: those have no children to look through.
    const int searched = object->get_ncontainers() > 0 ? spec->get_nchildren() : 0;
    for (int i = 0; i < searched; ++i) {
        const WZObjectSpecChild* slot = spec->get_child_by_index(i);
        if (slot->get_member_tag().empty())
            continue;
        WZPtrArray<WZDBObject> children(false);
        ret = WZ_PASS_ON(object->get_children_by_mtag(slot->get_member_tag(), children));
        if (ret != WZErrC_ok && iswzwarn(ret))
            return ret;
        for (WZDBObject* child : children) {
            if (is_spec_derived_from(slot->get_spec_id(), child->get_specid()))
                continue;
            ret = WZ_PASS_ON(apply_objectspec_to_db(child, slot->get_spec_id(), false));
            if (ret != WZErrC_ok && iswzwarn(ret))
                return ret;
        }
    }
    if (!object->allow_children())
        return WZErrC_ok;
    for (int i = 0; i < spec->get_nchildren(); ++i) {
        const WZObjectSpecChild* slot = spec->get_child_by_index(i);
        if (slot->get_member_tag().empty() || slot->get_spec_id() < 0
            || !(slot->is_mandatory() || (slot->is_add_create() && creating)))
            continue;
        WZDBObject* child = object->get_child_by_mtag(slot->get_member_tag());
        if (child != nullptr) {
            if (!is_spec_derived_from(slot->get_spec_id(), child->get_specid())) {
                ret = WZ_PASS_ON(apply_objectspec_to_db(child, slot->get_spec_id(), creating));
                if (ret != WZErrC_ok && iswzwarn(ret))
                    return ret;
            }
        } else {
            ret = WZ_PASS_ON(create_object(object, slot->get_member_tag(), slot->get_defaultspecid(), nullptr));
            if (ret != WZErrC_ok && iswzwarn(ret))
                return ret;
        }
    }
    return WZErrC_ok;
}

// (Both check a result for a warning only when it is not plain success: they
// run once per object of a document, and most results are.)
int WZDatabase::apply_objectspecs()
{
    // The expressions worked out for every object share one time limit.
    const WZScriptWatch::Sweep sweep;
    get_checker()->force_full_check();
    int ret = WZ_PASS_ON(create_default_spec());
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    // The database object first, then every object in index order (read
    // from the index at each step: applying a spec may add children).
    ret = WZ_PASS_ON(apply_objectspec_to_db(this, get_specid(), false));
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    for (int i = 0; i < impl->m_object.size(); ++i) {
        WZDBObject* object = impl->m_object[i];
        ret = WZ_PASS_ON(apply_objectspec_to_db(object, object->get_specid(), false));
        if (ret != WZErrC_ok && iswzwarn(ret))
            return ret;
    }
    ret = WZ_PASS_ON(apply_objectspec_to_db(this, get_specid(), false));
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    // Without the application's recalculation: a load applies the specs,
    // and recalculating there changed the loaded document (the maths
    // model opens sessions when it recalculates).
    ret = WZ_PASS_ON(update_vars(-1, false));
    if (ret != WZErrC_ok && iswzwarn(ret))
        return ret;
    mark_db_structure_change(*this);
    return WZErrC_ok;
}

int WZDatabase::rename_spec(const std::string& oldName, const std::string& newName)
{
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        const int ret = WZ_PASS_ON(get_objectspec_by_index(i)->handle_rename(oldName, newName));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

bool WZDatabase::objectspec_referenced(const std::string& name, std::string& referencedBy) const
{
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        const WZObjectSpec* spec = get_objectspec_by_index(i);
        if (spec->get_name() != name && spec->referenced(name))
            referencedBy += (referencedBy.empty() ? "" : ", ") + spec->get_name();
    }
    return !referencedBy.empty();
}

std::vector<std::string> WZDatabase::get_derived_specs(const WZObjectSpec& base, bool includeBaseOnly,
                                                       bool includeDefunct) const
{
    std::vector<std::string> names;
    if (!base.is_base_only() || includeBaseOnly)
        names.push_back(base.get_name());
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        const WZObjectSpec* spec = get_objectspec_by_index(i);
        const std::vector<std::string> inherited = spec->get_inherited(false);
        if (std::find(inherited.begin(), inherited.end(), base.get_name()) == inherited.end())
            continue;
        if ((spec->is_base_only() && !includeBaseOnly) || (spec->is_defunct() && !includeDefunct))
            continue;
        if (std::find(names.begin(), names.end(), spec->get_name()) == names.end())
            names.push_back(spec->get_name());
    }
    return names;
}

WZObjectSpec* WZDatabase::get_child_base_spec(const WZDBObject& object) const
{
    WZObjectSpec* own = get_objectspec_by_id(object.get_specid());
    if (object.get_member_tag().empty())
        return own;
    const WZDBObject* parent = get_object_parent(object.get_id());
    const WZObjectSpec* parentSpec = parent ? get_objectspec_by_id(parent->get_specid())
                                            : get_objectspec_by_name(C_TopLevelSpecName);
    const WZObjectSpecChild* slot = parentSpec ? parentSpec->get_child_by_name(object.get_member_tag()) : nullptr;
    return slot ? get_objectspec_by_name(slot->get_spec_name()) : own;
}

bool WZDatabase::is_mandatory(int id, bool ignoreCount) const
{
    const WZDBObject* object = get_object_by_id(id);
    const WZDBObject* parent = get_object_parent(id);
    const WZObjectSpec* spec = parent ? get_objectspec_by_id(parent->get_specid()) : nullptr;
    const WZObjectSpecChild* slot = spec && object ? spec->get_child_by_name(object->get_member_tag()) : nullptr;
    if (slot == nullptr || !slot->is_mandatory())
        return false;
    return ignoreCount || parent->get_num_member_tag(object->get_member_tag()) <= 1;
}

bool WZDatabase::object_allow_children(int id) const
{
    const WZDBObject* object = get_object_by_id(id);
    const WZObjectSpec* spec = object ? get_objectspec_by_id(object->get_specid()) : nullptr;
    if (spec == nullptr)
        return false;
    for (int i = 0; i < spec->get_nchildren(); ++i) {
        if (spec->get_child_by_index(i)->is_array())
            return true;
    }
    return false;
}

int WZDatabase::get_system_references(const std::string&, std::vector<std::string>&) const
{
    return WZErrC_ok;
}

int WZDatabase::get_ref_constraint_values(const std::string& parameter, std::vector<std::string>& values) const
{
    values.clear();
    WZDBParser parser;
    int ret = WZ_PASS_ON(parser.tokenise(parameter));
    if (iswzwarn(ret))
        return ret;
    std::string specName;
    std::string tag;
    bool read = parser.match(WZSpecParser::C_SpecNameStart);
    if (read) {
        specName = parser.pop_token();
        read = parser.match(WZSpecParser::C_SpecNameEnd) && parser.match(WZDBParser::C_VarStart);
    }
    if (read) {
        tag = parser.pop_token();
        read = parser.match(WZDBParser::C_VarEnd);
    }
    if (!read) {
        values.push_back("ERROR: REFERENCE should be followed by \"${SPEC} $<VARIABLE>\"");
        return WZErrC_ok;
    }
    if (specName == C_SystemReference) {
        ret = WZ_PASS_ON(get_system_references(tag, values));
        if (iswzwarn(ret))
            return ret;
    } else {
        const WZObjectSpec* spec = get_objectspec_by_name(specName);
        if (spec == nullptr) {
            values.push_back("Cannot find spec " + specName);
            return WZErrC_ok;
        }
        for (int i = 0; i < get_nobjects(); ++i) {
            const WZDBObject* object = get_object_by_index(i);
            if (object == nullptr || !is_spec_derived_from(spec->get_id(), object->get_specid()))
                continue;
            const WZVariable* variable = object->get_var_by_tag(tag, false);
            const std::string value = variable ? wz_clean_string(variable->get_value(), false, false, true, true)
                                               : std::string();
            if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end())
                values.push_back(value);
        }
    }
    std::sort(values.begin(), values.end());
    return WZErrC_ok;
}
