/*
 * Lookups and edits that tie a document's specs to its objects: use of a spec, twins by text,
 * moving references, deletion, and the values held under one variable tag. The lookups and the
 * remapping are linear passes by index; deletion delegates to delete_object and then
 * apply_objectspecs.
 */
#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"

#include <string>
#include <unordered_set>
#include <vector>

// A spec referred to only by deleted objects counts as unused, since those stay in the list but
// are passed over.
bool WZDatabase::objectspec_in_use(int id) const
{
    for (int i = 0; i < get_nobjects(); ++i) {
        const WZDBObject* object = get_object_by_index(i);
        if (object != nullptr && object->get_obj_state() != E_Deleted && object->uses_spec()
            && object->get_specid() == id)
            return true;
    }
    return false;
}

// The texts must match exactly, while names are not compared. The lowest index wins, and -1 means
// either an unknown id or no twin.
int WZDatabase::identical_spec(int id) const
{
    const WZObjectSpec* spec = get_objectspec_by_id(id);
    if (spec == nullptr)
        return -1;
    for (int i = 0; i < get_nobjectspecs(); ++i) {
        const WZObjectSpec* other = get_objectspec_by_index(i);
        if (other != nullptr && other->get_id() != id && other->get_text() == spec->get_text())
            return other->get_id();
    }
    return -1;
}

// Deleted objects are skipped, so they may still refer to fromId afterwards.
void WZDatabase::remap_spec(int fromId, int toId)
{
    for (int i = 0; i < get_nobjects(); ++i) {
        WZDBObject* object = get_object_by_index(i);
        // The spec itself keeps its own id; only what refers to it moves.
        if (object != nullptr && object->get_obj_state() != E_Deleted && object->get_id() != fromId)
            object->remap_id(fromId, toId);
    }
}

int WZDatabase::delete_objectspec(int id)
{
    WZ_RETURN_ON_WARN(delete_object(id, "Delete objectspec"));
    // Runs only after the deletion succeeded, so the specs applied no longer include this one.
    WZ_RETURN_ON_WARN(apply_objectspecs());
    return WZErrC_ok;
}

int WZDatabase::get_var_values(const std::string& tag, std::vector<std::string>& values) const
{
    // The suggestions of a text field: each value once, trimmed, in the
    // order it first appears; deleted records count too.
    values.clear();
    std::unordered_set<std::string> seen;
    for (int i = 0; i < get_nobjects(); ++i) {
        const WZDBObject* object = get_object_by_index(i);
        const WZVariable* variable = object != nullptr ? object->get_var_by_tag(tag, false) : nullptr;
        if (variable == nullptr)
            continue;
        std::string value = variable->get_value();
        // Trimmed before the duplicate check: " Bob", "Bob " and "   " yield the single entry
        // "Bob".
        wz_elim_whitespace(value, /*tabs=*/false, /*line_breaks=*/false, /*leading=*/true, /*trailing=*/true);
        if (!value.empty() && seen.insert(value).second)
            values.push_back(value);
    }
    return WZErrC_ok;
}
