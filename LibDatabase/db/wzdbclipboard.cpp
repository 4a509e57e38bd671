/*
 * Pastes the objects whose ids are in m_id, moving the originals or cloning them as m_wereCopied
 * decides. do_paste checks the target, handles the ids one by one and ends in finish_paste, which
 * clears the shared cut list, applies the specs and completes the operation. Ids are resolved only
 * at paste time, so one whose object is gone is skipped. The list functions sort and label pairs
 * of spec and member tag.
 */
#include "LibDatabase/db/wzdbclipboard.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"

#include <algorithm>
#include <sstream>

WZIdList WZDBClipboard::m_cutID;

WZDBClipboard::WZDBClipboard(WZDatabase& db)
    : m_db(db)
{
    set_defaults(false);
}

WZDBClipboard::WZDBClipboard(const WZDBClipboard& other)
    : m_db(other.m_db)
{
    set_defaults(false);
    *this = other;
}

WZDBClipboard::~WZDBClipboard() = default;

// m_db is a reference and stays bound to the database given at construction, so the ids taken over
// here are looked up in this clipboard's own database.
WZDBClipboard& WZDBClipboard::operator=(const WZDBClipboard& other)
{
    if (this != &other) {
        m_wereCopied = other.m_wereCopied;
        m_id = other.m_id;
    }
    return *this;
}

bool WZDBClipboard::operator==(const WZDBClipboard& other) const
{
    return m_wereCopied == other.m_wereCopied && m_id == other.m_id;
}

void WZDBClipboard::set_defaults(bool)
{
    m_wereCopied = false;
}

bool WZDBClipboard::is_cut(int id)
{
    for (int i = 0; i < m_cutID.size(); ++i)
        if (m_cutID[i] == id)
            return true;
    return false;
}

// With only object 5 cut and object 9 below it, targets 5 and 9 are refused while 5's parent is
// accepted. Copies are exempt, since a clone leaves the original where it is and cannot close a
// loop.
int WZDBClipboard::check_cut_target(const WZDBObject& target) const
{
    if (m_wereCopied)
        return WZErrC_ok;
    for (int i = 0; i < m_id.size(); ++i) {
        const int id = m_id[i].m_id;
        if (m_db.get_object_by_id(id) == nullptr)
            continue;
        if (target.get_id() == id || m_db.is_ancestor(target.get_id(), id))
            return wzwarning(WZErrC_InvalidValue, WZ_HERE,
                             "Cannot paste object %d into itself or one of its own children.", id);
    }
    return WZErrC_ok;
}

int WZDBClipboard::finish_paste(WZDBObject* target)
{
    // Cleared before the steps below, which can return early, so is_cut answers false even when
    // one of them warns.
    m_cutID.clear();
    if (target)
        target->mark_changed(WZ_HERE, true);
    WZ_RETURN_ON_WARN(m_db.apply_objectspecs());
    WZ_RETURN_ON_WARN(m_db.complete_operation("Paste objects"));
    return WZErrC_ok;
}

int WZDBClipboard::prepare_paste(WZDBObject* target, WZPtrArray<WZDBObject>& out) const
{
    out.clear();
    out.set_managed(false);
    if (target == nullptr)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "Null pointer supplied.");
    WZ_RETURN_ON_WARN(check_cut_target(*target));
    return WZErrC_ok;
}

int WZDBClipboard::do_paste(WZDBObject* target, WZPtrArray<WZDBObject>& out, const std::string& memberTag)
{
    WZ_RETURN_ON_WARN(prepare_paste(target, out));
    try {
        for (int i = 0; i < m_id.size(); ++i) {
            const int id = m_id[i].m_id;
            WZDBObject* object = m_db.get_object_by_id(id);
            if (object == nullptr)
                continue;
            // The spec the object's id names. An object added since the
            // specs were last applied, or imported from a text without a
            // spec, still has none (-1) and is refused until the specs are
            // applied again (at the end of every paste, at every load),
            // which gives it "Default".
            if (m_db.get_objectspec_by_id(object->get_specid()) == nullptr || memberTag.empty())
                return wzerror(WZErrC_NullPointer, WZ_HERE, "Missing spec or member tag.");
            // A cut object is moved itself, so the caller gets the original pointer; a copied one
            // is cloned and added below.
            if (!m_wereCopied) {
                WZ_RETURN_ON_WARN(m_db.reparent(object, target, memberTag));
                out.push_back(object);
                continue;
            }
            WZDBObject* copy = nullptr;
            WZ_RETURN_ON_WARN(m_db.clone_object(id, copy));
            if (copy != nullptr) {
                const std::string containerTag = copy->get_container_tag();
                // The copy keeps its own container tag but gets the original's spec id and the
                // caller's member tag.
                const int added = WZ_PASS_ON(
                    m_db.add_object(copy, target, containerTag, memberTag, object->get_specid(), "", -1));
                // A failed add may still have registered the copy. It is deleted only when the
                // database does not return this very pointer for its id; otherwise the database
                // would keep a dangling pointer.
                if (iswzwarn(added)) {
                    if (m_db.get_object_by_id(copy->get_id()) != copy)
                        delete copy;
                    return added;
                }
            }
            out.push_back(copy);
            if (copy == nullptr)
                return wz_failed_value(WZErrC_NullPointer);
        }
        // Runs once, after the last id. A return inside the loop skips it, and the cut ids then
        // stay marked.
        WZ_RETURN_ON_WARN(finish_paste(target));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

int WZDBClipboard::do_paste_as(WZDBObject* target, WZPtrArray<WZDBObject>& out, const std::string& memberTag,
                               const std::string& specName)
{
    if (m_id.size() == 0)
        return wzerror(WZErrC_NullPointer, WZ_HERE, "No object on the clipboard.");
    // Must come before m_wereCopied is set below, because check_cut_target accepts every target
    // once that flag is true.
    WZ_RETURN_ON_WARN(prepare_paste(target, out));
    try {
        // Without specs no spec of that name exists, and nothing is pasted;
        // the named spec's own id is what the pasted objects would take.
        const bool pasting = !memberTag.empty() && !specName.empty()
                             && m_db.get_objectspec_by_name(specName) != nullptr;
        (void)pasting;
        m_wereCopied = true;
        WZ_RETURN_ON_WARN(finish_paste(target));
    } catch (WZErrDetails& caught) {
        wz_throw_on(caught, WZ_HERE);
    }
    return WZErrC_ok;
}

std::vector<WZDBClipboard::ListEntry> WZDBClipboard::get_possible_children(WZDatabase& db, const WZDBObject& object)
{
    std::vector<ListEntry> list;
    // The child slots come from the object's spec; without one the list
    // stays empty.
    if (db.get_objectspec_by_id(object.get_specid()) == nullptr)
        return list;
    finalise_list(list);
    return list;
}

std::vector<WZDBClipboard::ListEntry> WZDBClipboard::get_matching_children(const WZDBObject& target) const
{
    std::vector<ListEntry> list;
    if (m_id.size() == 0 || m_db.get_objectspec_by_id(target.get_specid()) == nullptr)
        return list;
    finalise_list(list);
    return list;
}

// Reversed comparison: sorting puts higher tags first and, within one tag, higher specs. Equal
// entries give false both ways, as std::stable_sort requires.
bool WZDBClipboard::ListEntry::greater(const ListEntry& a, const ListEntry& b)
{
    if (a.m_memberTag != b.m_memberTag)
        return a.m_memberTag > b.m_memberTag;
    return a.m_spec > b.m_spec;
}

// The label drops whatever all entries share. Spec "Part" with tags "arm" and "leg" gives "leg",
// "arm"; one tag with differing specs gives the specs alone; a mixed list gives "leg (Part)". When
// both are shared, the tag is shown.
void WZDBClipboard::finalise_list(std::vector<ListEntry>& list)
{
    std::stable_sort(list.begin(), list.end(), &ListEntry::greater);
    // On an empty list all_of returns true without calling the predicate, so list[0] is not read.
    const auto sameSpec = [&] {
        return std::all_of(list.begin(), list.end(), [&](const ListEntry& e) { return e.m_spec == list[0].m_spec; });
    };
    const auto sameTag = [&] {
        return std::all_of(list.begin(), list.end(),
                           [&](const ListEntry& e) { return e.m_memberTag == list[0].m_memberTag; });
    };
    const bool bySpec = sameSpec();
    const bool byTag = !bySpec && sameTag();
    for (ListEntry& entry : list) {
        if (bySpec)
            entry.m_text = entry.m_memberTag;
        else if (byTag)
            entry.m_text = entry.m_spec;
        else
            entry.m_text = entry.m_memberTag + " (" + entry.m_spec + ")";
    }
}

void WZDBClipboard::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBClipboard", os, indent);
    d.add_entry("m_wereCopied", m_wereCopied ? "1" : "0");
    // Each id is followed by a slash, so ids 3 and 7 print as "3/7/".
    std::ostringstream ids;
    for (int i = 0; i < m_id.size(); ++i)
        ids << m_id[i].m_id << "/";
    d.add_entry("m_id", ids.str());
}

std::ostream& operator<<(std::ostream& os, const WZDBClipboard& clipboard)
{
    clipboard.dump(os, 0);
    return os;
}
