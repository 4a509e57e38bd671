// The database's spec choices (every spec, the specs a new child may take)
// and the operations behind the editing of one spec's source.
//
// An edit of a spec runs edit_objectspec (a built-in spec stored first,
// then the spec locked and backed up), then changes the text, then either commit_objectspec (every object
// brought into line with the specs, the edit ended as one undo step) or
// revert_objectspec (the backup put back, parsed and applied again, so the
// objects follow the old text once more).
#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/error/wzpasson.h"
#include "LibCore/values/wzidstring.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzobjectspecchild.h"

#include <algorithm>
#include <memory>

namespace {

// The first entry of a choice list that may stay without a spec.
const char* const C_NoSpecName = "<None>";

WZId spec_entry_id(const WZObjectSpec& spec)
{
    return WZId(spec.get_id(), -1, -1);
}

WZIdString choices_headed(bool withNone)
{
    WZIdString list;
    if (withNone)
        list.add(WZId::C_Empty, C_NoSpecName);
    return list;
}

// The spec an edit runs on. A built-in's reserved id still names the spec
// of its name after edit_objectspec stored it under a new id, so a caller
// can end the edit with the id it began it with.
WZObjectSpec* edited_spec(const WZDatabase& database, int id)
{
    if (WZObjectSpec* spec = database.get_objectspec_by_id(id))
        return spec;
    if (id == WZDatabase::C_DefaultSpecId)
        return database.get_objectspec_by_name(WZDatabase::C_DefaultSpecName);
    if (id == WZDatabase::C_TopLevelSpecId)
        return database.get_objectspec_by_name(WZDatabase::C_TopLevelSpecName);
    return nullptr;
}

} // namespace

WZIdString WZDatabase::get_specs(bool withNone) const
{
    WZIdString list = choices_headed(withNone);
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        const WZObjectSpec* spec = get_objectspec_by_index(i);
        list.add(spec_entry_id(*spec), spec->get_name());
    }
    return list;
}

WZIdString WZDatabase::get_allowable_specs(int id, bool withNone) const
{
    const WZDBObject* object = get_object_by_id(id);
    const WZObjectSpec* spec = object ? get_objectspec_by_id(object->get_specid()) : nullptr;
    if (spec == nullptr)
        return WZIdString();
    WZIdString list = choices_headed(withNone);
    for (int i = 0; i < spec->get_nchildren(); ++i) {
        const WZObjectSpecChild* slot = spec->get_child_by_index(i);
        const WZObjectSpec* member = slot->is_array() ? get_objectspec_by_name(slot->get_spec_name()) : nullptr;
        if (member == nullptr)
            continue;
        for (const std::string& name : get_derived_specs(*member, false, false)) {
            const WZId entry = spec_entry_id(*get_objectspec_by_name(name));
            if (list.get_id_row(entry) < 0)
                list.add(entry, name);
        }
    }
    return list;
}

int WZDatabase::set_spec_source(const std::string& name, const std::string& text, bool replace)
{
    WZObjectSpec* spec = get_objectspec_by_name(name);
    if (spec == nullptr) {
        auto made = std::make_unique<WZObjectSpec>(name);
        made->set_text(text);
        WZ_RETURN_ON_WARN(add_objectspec(made.release()));
    } else if (replace) {
        WZ_RETURN_ON_WARN(set_spec_text(spec, text));
    } else if (spec->get_text() != text) {
        WZ_RETURN_ON_WARN(set_spec_text(spec, spec->get_text() + "\n" + text));
    }
    return WZ_PASS_ON(parse_objectspecs(/*keepGoing=*/true));
}

int WZDatabase::store_builtin_spec(WZObjectSpec*& spec, const std::string& text)
{
    if (spec == nullptr || !is_builtin_spec(*spec))
        return WZErrC_ok;
    const int oldId = spec->get_id();
    auto stored = std::make_unique<WZObjectSpec>(spec->get_name());
    stored->set_text(text);
    WZObjectSpec* added = stored.get();
    // One operation: the stored spec and every reference moved to it are
    // undone together.
    WZ_RETURN_ON_WARN(add_object(stored.release(), this, C_SpecTag, "", -1, "", -1));
    WZ_RETURN_ON_WARN(add_sysquants(*added));
    for (int i = 0; i < impl->m_object.size(); ++i)
        impl->m_object[i]->remap_id(oldId, added->get_id());
    remap_id(oldId, added->get_id());
    WZ_RETURN_ON_WARN(complete_operation("Add objectspec"));
    auto& builtIns = impl->m_builtInSpecs;
    builtIns.erase(std::remove_if(builtIns.begin(), builtIns.end(),
                                  [oldId](const std::unique_ptr<WZObjectSpec>& b) { return b->get_id() == oldId; }),
                   builtIns.end());
    WZ_RETURN_ON_WARN(resolve_containers());
    spec = added;
    return WZErrC_ok;
}

int WZDatabase::edit_objectspec(int id, int lockId)
{
    // Edited in place, a built-in would change only in memory: it is
    // neither journalled nor saved, and the next load makes it again.
    WZObjectSpec* spec = get_objectspec_by_id(id);
    if (spec != nullptr && is_builtin_spec(*spec)) {
        WZ_RETURN_ON_WARN(store_builtin_spec(spec, spec->get_text()));
        id = spec->get_id();
    }
    return WZ_PASS_ON(edit_object(id, /*created=*/false, lockId));
}

int WZDatabase::commit_objectspec(int id)
{
    WZ_RETURN_ON_WARN(apply_objectspecs());
    // Left open, the edit would keep the spec locked and the document
    // counted as being edited (its window skips every update meanwhile).
    const WZObjectSpec* spec = edited_spec(*this, id);
    if (spec == nullptr || !spec->is_edited())
        return WZErrC_ok;
    return WZ_PASS_ON(commit_object(spec->get_id(), "Edit objectspec"));
}

int WZDatabase::revert_objectspec(int id)
{
    if (const WZObjectSpec* spec = edited_spec(*this, id))
        id = spec->get_id();
    WZ_RETURN_ON_WARN(revert_object(id));
    WZObjectSpec* spec = get_objectspec_by_id(id);
    if (spec == nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "Could not locate object spec %d", id);
    // The whole parse: the spec's own parse alone would neither merge what
    // it inherits nor resolve its slots' specs, so applying the specs would
    // strip the inherited variables from its objects.
    WZ_RETURN_ON_WARN(parse_objectspec(*spec, nullptr));
    return WZ_PASS_ON(apply_objectspecs());
}
