/*
 * Checks database objects against their specs and keeps the findings in a list that can be queried
 * by object id or turned into markup. A periodic check passes a time and change gate, drops the
 * old findings of the kinds it tests for, then examines objects changed since the last clean run
 * and appends what it finds. Return codes carry failures of the checking itself, while problems in
 * the data show up as entries in the list. The time and count marks move forward together, and not
 * until a run leaves the list empty. Without a database the checks report success and do nothing.
 */
#include "LibDatabase/db/wzdbchecker.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibComms/cloud/wzexternaldb.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzupdatecounter.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"

#include <memory>
#include <ostream>

namespace {

// Marks before the first clean run: the first run examines every object.
const long C_NoCheckTime = 0;
const long C_NoCheckCount = -10000;

// Short label and message alike: the notification list shows the label.
const std::string C_NewerVersionMessage =
    "Cloud sync paused - Data from newer app version - Please update to latest app.";

// Puts the separator before each tag but the first, so "a" and "b" give "a, b" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& tags)
{
    std::string text;
    for (size_t i = 0; i < tags.size(); ++i)
        text += (i == 0 ? "" : ", ") + tags[i];
    return text;
}

} // namespace

WZDBChecker::WZDBChecker()
{
    set_defaults(false);
}

WZDBChecker::WZDBChecker(const WZDBChecker& other)
{
    set_defaults(false);
    *this = other;
}

WZDBChecker::~WZDBChecker() = default;

WZDBChecker& WZDBChecker::operator=(const WZDBChecker& other)
{
    // Self-assignment must leave early, or it would reset this checker's own marks below.
    if (this == &other)
        return *this;
    m_database = other.m_database;
    m_items = other.m_items;
    // The marks are not taken from the other checker, so the next run here starts from scratch.
    m_lastCheckTime = C_NoCheckTime;
    m_lastCheckCount = C_NoCheckCount;
    return *this;
}

// Compares the database pointer and the findings in list order. The check marks are left out, so
// two checkers that last ran at different times can still be equal.
bool WZDBChecker::operator==(const WZDBChecker& other) const
{
    if (m_database != other.m_database || m_items.size() != other.m_items.size())
        return false;
    for (int i = 0; i < m_items.size(); ++i) {
        // Null entries must sit at the same positions in both lists. This test also makes the
        // dereference of the other list's entry below valid.
        if ((m_items[i] == nullptr) != (other.m_items[i] == nullptr))
            return false;
        if (m_items[i] && *m_items[i] != *other.m_items[i])
            return false;
    }
    return true;
}

void WZDBChecker::set_defaults(bool)
{
    m_database = nullptr;
    m_items.clear();
    m_lastCheckTime = C_NoCheckTime;
    m_lastCheckCount = C_NoCheckCount;
}

void WZDBChecker::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBChecker", os, indent);
    for (const WZDBCheckItem* item : m_items) {
        if (item)
            item->dump(d.get_stream(), d.get_indent() + 1);
    }
    d.add_entry("m_lastCheckTime", std::to_string(m_lastCheckTime));
    d.add_entry("m_lastCheckCount", std::to_string(m_lastCheckCount));
}

std::ostream& operator<<(std::ostream& os, const WZDBChecker& checker)
{
    checker.dump(os, 0);
    return os;
}

// Returns WZErrC_ok even when findings were recorded, so callers must look at the list to learn
// about them.
int WZDBChecker::periodic_check(long period, bool force)
{
    if (m_database == nullptr)
        return WZErrC_ok;
    const long now = WZDateUtils::now().get_time_t();
    // With a period of 60 and a last clean check at 1000, a call at 1059 returns here and one at
    // 1060 goes on if the database has changed. Forcing skips both tests, but run_checks() still
    // passes over objects unchanged since m_lastCheckCount; call force_full_check() first to reset
    // that mark too.
    if (!force && (now < m_lastCheckTime + period || !m_database->db_has_changed_since(m_lastCheckCount)))
        return WZErrC_ok;
    const int ret = WZ_PASS_ON(run_checks());
    if (iswzwarn(ret))
        return ret;
    // The marks stay put while findings remain. run_checks() erases its old findings and revisits
    // just the objects changed since the count, so moving the count now would make an unresolved
    // finding vanish on the next run.
    if (m_items.empty()) {
        m_lastCheckTime = now;
        m_lastCheckCount = WZUpdateCounter::get_counter(false);
    }
    return WZErrC_ok;
}

int WZDBChecker::run_checks()
{
    if (m_database == nullptr)
        return WZErrC_ok;
    // record_error() always appends, so old findings of these four codes must go first or every
    // run would duplicate them. Findings with other codes survive.
    clear_error(WZDatabase::WZErrC_ExtraVariables);
    clear_error(WZDatabase::WZErrC_InvalidChild);
    clear_error(WZDatabase::WZErrC_UnfilledVariables);
    clear_error(WZDatabase::WZErrC_NewerAppVersion);
    // A copy written by a newer version of the program is not pulled: each
    // such copy gives the database object one finding, so two give two.
    for (int i = 0; i < m_database->get_nexternals(); ++i) {
        const WZExternalDB* copy = m_database->get_external_no(i);
        if (copy != nullptr && copy->get_dbwarning())
            record_error(*m_database, WZDatabase::WZErrC_NewerAppVersion, C_NewerVersionMessage, C_NewerVersionMessage);
    }
    for (int i = 0; i < m_database->get_nobjects(); ++i) {
        const WZDBObject* object = m_database->get_object_by_index(i);
        if (object == nullptr || object->get_obj_state() == WZDBObject::E_Deleted
            || !object->has_changed_since(m_lastCheckCount))
            continue;
        const int ret = WZ_PASS_ON(check_object(*object));
        // Stops at the first failure. Findings recorded so far stay in the list, and
        // periodic_check() leaves its marks unchanged.
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

// One object can yield up to three findings, one per test. Nothing is cleared here, so checking
// the same object twice without clear_error() in between records its problems twice.
int WZDBChecker::check_object(const WZDBObject& object)
{
    if (m_database == nullptr)
        return WZErrC_ok;
    const int id = object.get_id();
    std::vector<std::string> tags;
    if (extra_variables(id, tags))
        record_error(object, WZDatabase::WZErrC_ExtraVariables, "Extra variables",
                     "This entry has the following additional variables: " + joined(tags) + "."
                         + "   You will need to edit the object and remove them.");
    if (is_bastard(id))
        record_error(object, WZDatabase::WZErrC_InvalidChild, "Not valid child",
                     "This child entry (Name:" + object.get_member_tag()
                         + ") is not in the list of valid child names for the parent."
                         + "   It will need to be moved or change type.");
    // The same tags vector serves both variable tests, which works because each empties it before
    // filling it. An object that is_edited() reports as edited gets no unfilled finding, though
    // the other two tests still apply to it.
    if (unfilled_vars(id, tags) && !object.is_edited())
        record_error(object, WZDatabase::WZErrC_UnfilledVariables, "Unfilled variables",
                     "This entry has the following unfilled variables: " + joined(tags) + "."
                         + "   You will need to edit the object and supply a value.");
    return WZErrC_ok;
}

bool WZDBChecker::extra_variables(int id, std::vector<std::string>& tags) const
{
    tags.clear();
    if (m_database == nullptr)
        return false;
    const WZDBObject* object = m_database->get_object_by_id(id);
    // An object without a spec has nothing to be compared with and so counts as having no extra
    // variables.
    const WZObjectSpec* spec = object ? m_database->get_objectspec_by_id(object->get_specid()) : nullptr;
    if (spec == nullptr)
        return false;
    for (int i = 0; i < object->get_nvars(false); ++i) {
        const WZVariable* variable = object->get_var_by_index(i, false);
        if (variable && spec->get_varspec_by_name(variable->get_tag()) == nullptr)
            tags.push_back(variable->get_tag());
    }
    return !tags.empty();
}

bool WZDBChecker::unfilled_vars(int id, std::vector<std::string>& tags) const
{
    tags.clear();
    if (m_database == nullptr)
        return false;
    const WZDBObject* object = m_database->get_object_by_id(id);
    if (object == nullptr)
        return false;
    for (int i = 0; i < object->get_nvars(false); ++i) {
        const WZVariable* variable = object->get_var_by_index(i, false);
        // A variable counts as unfilled when it is a prompt, is not derived and has no value set
        // yet; failing one of these conditions keeps it off the list.
        if (variable && variable->isprompt() && !variable->isderived() && !variable->isinitialised())
            tags.push_back(variable->get_tag());
    }
    return !tags.empty();
}

bool WZDBChecker::is_bastard(int id) const
{
    if (m_database == nullptr)
        return false;
    const WZDBObject* object = m_database->get_object_by_id(id);
    const WZDBObject* parent = m_database->get_object_parent(id);
    // Objects directly under the database itself are accepted whatever their tag, as are those
    // without a parent.
    if (object == nullptr || parent == nullptr || parent->get_id() == m_database->get_id())
        return false;
    const WZObjectSpec* spec = m_database->get_objectspec_by_id(parent->get_specid());
    // The parent's spec decides, looked up by the child's member tag. A parent without a spec
    // accepts any child.
    return spec != nullptr && spec->get_child_by_name(object->get_member_tag()) == nullptr;
}

// Removes what extra_variables() would report, and null entries as well. A failed removal ends the
// loop with the earlier removals kept. The recorded finding is not touched here; it stays until
// the next run or a clear_error() call.
int WZDBChecker::remove_extra_vars(int id)
{
    if (m_database == nullptr)
        return WZErrC_ok;
    WZDBObject* object = m_database->get_object_by_id(id);
    const WZObjectSpec* spec = object ? m_database->get_objectspec_by_id(object->get_specid()) : nullptr;
    if (spec == nullptr)
        return WZErrC_ok;
    // The index moves on only past a kept variable, because a removal brings the next one into the
    // same slot. With A, X, B and a spec knowing A and B, X goes at index 1, B is then tested at
    // index 1, and the loop ends at 2.
    for (int i = 0; i < object->get_nvars(false);) {
        const WZVariable* variable = object->get_var_by_index(i, false);
        if (variable && spec->get_varspec_by_name(variable->get_tag()) != nullptr) {
            ++i;
            continue;
        }
        const int ret = WZ_PASS_ON(object->remove_var_by_index(i));
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_ok;
}

// A negative code empties the whole list, null entries included; otherwise null entries stay.
void WZDBChecker::clear_error(int code)
{
    // Walks backwards so that a removal shifts only entries already visited. Going forwards, the
    // entry after a removed one would be skipped.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        if (code < 0 || (m_items[i] && m_items[i]->get_error_code() == code))
            m_items.remove(i);
    }
}

void WZDBChecker::record_error(const WZDBObject& object, int code, const std::string& shortMessage,
                               const std::string& message)
{
    m_items.push_back(new WZDBCheckItem(object, code, shortMessage, message));
}

bool WZDBChecker::has_error(int id) const
{
    for (const WZDBCheckItem* item : m_items) {
        if (item && item->get_id() == id)
            return true;
    }
    return false;
}

// Appends one red, bold paragraph per finding of this object, in the order recorded. Without
// findings the page is left as it was.
int WZDBChecker::object_results(int id, WZMarkupPage& page) const
{
    for (const WZDBCheckItem* item : m_items) {
        if (item == nullptr || item->get_id() != id)
            continue;
        auto paragraph = std::make_unique<WZMarkupParagraph>(item->get_message(), 0, 0);
        paragraph->set_foreground("#FF0000");
        paragraph->set_bold(true);
        // The page receives a raw pointer, and after release() the unique_ptr no longer deletes
        // the paragraph.
        page.append(paragraph.release());
    }
    return WZErrC_ok;
}

// Adds copies of the other checker's findings after the existing ones, so the two lists share no
// items. Copies with a code that run_checks() clears last until its next run here.
int WZDBChecker::upload(const WZDBChecker& other)
{
    for (const WZDBCheckItem* item : other.m_items) {
        if (item)
            m_items.push_back(new WZDBCheckItem(*item));
    }
    return WZErrC_ok;
}

int WZDBChecker::get_nitems() const
{
    return m_items.size();
}

WZDBCheckItem* WZDBChecker::get_item_by_index(int index) const
{
    // With two items, indexes 0 and 1 are valid, while -1 and 2 give null.
    return index < 0 || index >= m_items.size() ? nullptr : m_items[index];
}

// Resets the marks without running anything or dropping findings; the work happens at the next
// periodic_check().
void WZDBChecker::force_full_check()
{
    m_lastCheckTime = C_NoCheckTime;
    m_lastCheckCount = C_NoCheckCount;
}
