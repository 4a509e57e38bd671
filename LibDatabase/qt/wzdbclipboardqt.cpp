/*
 * Keeps the ids of a document window's cut or copied objects in the base's m_id, and those of a
 * cut in m_cutID too, which alone decides objects_cut. A cut passes every id through refusal, then
 * deletes if asked, and only then changes the clipboard. A copy skips these checks.
 */
#include "LibDatabase/qt/wzdbclipboardqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzformat.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibObject/object/wzidlist.h"

namespace {

const char* const C_CutTitle = "Cut Object";
// The text users have always seen, spelling included.
const char* const C_NoSelection = "You must select and entry to remove.";

} // namespace

WZDBClipboardQt::WZDBClipboardQt(WZDatabase& db)
    : WZDBClipboard(db)
{
    set_defaults(false);
}

WZDBClipboardQt::~WZDBClipboardQt() = default;

void WZDBClipboardQt::set_defaults(bool all)
{
    if (all)
        WZDBClipboard::set_defaults(true);
}

std::string WZDBClipboardQt::refusal(int id, bool several) const
{
    // Existence comes first, so is_mandatory is asked only about an id that names an object.
    if (m_db.get_object_by_id(id) == nullptr)
        return C_NoSelection;
    if (!m_db.is_mandatory(id, false))
        return std::string();
    // With several ids the text names the culprit: cutting 4 and 9 with 9 mandatory says "Object 9
    // is mandatory".
    if (several)
        return wz_sprintf("Object %d is mandatory and cannot be removed.", id);
    return "That object is mandatory and cannot be removed.";
}

int WZDBClipboardQt::cut_objects(const WZIdList& ids, bool deleteNow)
{
    if (ids.size() == 0) {
        WZMessageBoxQt::information(C_CutTitle, C_NoSelection, nullptr);
        return WZErrC_ok;
    }
    // The whole list is checked before the first delete, so one refused id keeps the others too.
    // The caller still gets WZErrC_ok, as the user has been told.
    for (int i = 0; i < ids.size(); ++i) {
        const std::string why = refusal(ids[i].m_id, ids.size() > 1);
        if (!why.empty()) {
            WZMessageBoxQt::information(C_CutTitle, why, nullptr);
            return WZErrC_ok;
        }
    }
    if (deleteNow)
        WZ_RETURN_ON_WARN(delete_now(ids));
    m_id = ids;
    m_cutID = ids;
    m_wereCopied = false;
    return WZErrC_ok;
}

int WZDBClipboardQt::delete_now(const WZIdList& ids)
{
    int refused = WZErrC_ok;
    for (int i = 0; i < ids.size() && !iswzwarn(refused); ++i) {
        const int id = ids[i].m_id;
        // A child of an object deleted before it is gone already.
        const WZDBObject* object = m_db.get_object_by_id(id);
        if (object != nullptr && object->get_obj_state() != WZDBObject::E_Deleted)
            refused = WZ_CATCH_VALUE(m_db.delete_object(id, ""));
    }
    // What was deleted before a refusal stays deleted, undoable as one step.
    const int closed = WZ_CATCH_VALUE(m_db.complete_operation("Delete Objects"));
    // The refusal outranks the result of closing the operation.
    return iswzwarn(refused) ? refused : closed;
}

int WZDBClipboardQt::cut_object(const WZId& id, bool deleteNow)
{
    WZIdList ids;
    ids.add(id);
    WZ_RETURN_ON_WARN(cut_objects(ids, deleteNow));
    return WZErrC_ok;
}

int WZDBClipboardQt::copy_objects(const WZIdList& ids)
{
    m_wereCopied = true;
    m_id = ids;
    // Ends an earlier cut, so objects_cut is false although m_id is filled.
    m_cutID.clear();
    return WZErrC_ok;
}

bool WZDBClipboardQt::objects_cut() const
{
    return m_cutID.size() > 0;
}

// Empties m_id as well, so copied ids are dropped too.
int WZDBClipboardQt::cancel_cut()
{
    m_cutID.clear();
    m_id.clear();
    return WZErrC_ok;
}

void WZDBClipboardQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBClipboardQt", os, indent);
    d.write_heading("Base Class");
    WZDBClipboard::dump(os, indent + 1);
}
