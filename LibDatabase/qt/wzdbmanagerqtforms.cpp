// The document window's forms over the variables of database objects, and
// its way into the schema dialog.
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzdbmanagerqtprivate.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzgeopoint.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzscripteditqt.h"
#include "LibDatabase/qt/wzspeclistqt.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzformqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <cfloat>
#include <string>
#include <vector>

namespace {

// The field of one variable by its constraint; `isNew` fields get their
// completions and reference choices, existing ones keep what they have.
int set_field_type(WZDatabase& db, const WZVariable& variable, WZFormItemQt& item, bool isNew, bool noSuggestions)
{
    const std::string& tag = variable.get_tag();
    const std::string& value = variable.get_value();
    const std::string& parameter = variable.get_constraintparam();
    switch (variable.get_constraint()) {
    case WZVarSpec::E_Bool:
        item.set_bool_type(tag, wz_string_to_bool(value, false));
        break;
    case WZVarSpec::E_Choice:
        // The constraint parameter is itself the list of choices, separated by commas: "red,green"
        // offers red and green.
        item.set_choice_type(tag, value, wz_tokenise(parameter, ','), false, false, false);
        break;
    case WZVarSpec::E_Date:
        item.set_date_type(tag, value);
        break;
    case WZVarSpec::E_Float:
        item.set_float_type(tag, wz_string_to_double(value, 0), parameter);
        break;
    case WZVarSpec::E_Int:
        item.set_int_type(tag, wz_string_to_long(value, 0), parameter);
        break;
    case WZVarSpec::E_Location:
        item.set_location_type(tag, WZGeoPoint(value));
        break;
    case WZVarSpec::E_None:
    case WZVarSpec::E_Url:
        // Completions are gathered from the database only when the field is first made and the
        // caller has not declined them. A refill sets the text alone, so it costs no further
        // query.
        if (isNew && !noSuggestions) {
            std::vector<std::string> values;
            WZ_RETURN_ON_WARN(db.get_var_values(tag, values));
            item.set_text_type(tag, value, values);
        } else {
            item.set_text_type(tag, value);
        }
        break;
    case WZVarSpec::E_Path:
        item.set_path_type(tag, value, true, "", "");
        break;
    case WZVarSpec::E_Reference: {
        // A refilled field hands its present choices back along with the new value, because
        // set_choice_type takes both together. Only a new field asks the database for the values
        // the constraint refers to.
        std::vector<std::string> choices = item.get_choices();
        if (isNew)
            WZ_RETURN_ON_WARN(db.get_ref_constraint_values(parameter, choices));
        item.set_choice_type(tag, value, choices, false, false, false);
        break;
    }
    case WZVarSpec::E_Duration:
        item.set_duration_type(tag, WZDateUtils::read_duration(value));
        break;
    default:
        // A constraint not listed above leaves the item as it is and still counts as success.
        break;
    }
    return WZErrC_ok;
}

// The text stored for what was typed into a variable of that constraint.
std::string normalised(const WZVariable& variable, const std::string& value)
{
    const int constraint = variable.get_constraint();
    // A cleared field is stored as empty text and not as a converted zero or date. A location is
    // the exception: even empty text goes through WZGeoPoint, so what is stored is that class's
    // own form of it.
    if (value.empty() && constraint != WZVarSpec::E_Location)
        return value;
    const std::string& parameter = variable.get_constraintparam();
    switch (constraint) {
    case WZVarSpec::E_Date:
        return WZDateUtils::read_date(value, nullptr, nullptr).to_string(wzlocale()->date_format());
    case WZVarSpec::E_Float:
        // Typed numbers are parsed by the locale, whereas set_field_type reads stored ones with
        // wz_string_to_double. The two directions use different readers, so typed text must pass
        // through here before it is stored.
        return wz_double_to_string(wzlocale()->to_double(value), parameter, DBL_MAX);
    case WZVarSpec::E_Int:
        return wz_long_to_string(wzlocale()->to_long(value), parameter);
    case WZVarSpec::E_Location:
        return WZGeoPoint(value).to_string();
    case WZVarSpec::E_Duration:
        return WZDateUtils::read_duration(value).to_string(false);
    default:
        return value;
    }
}

} // namespace

// Creates the field for a tag or refreshes the one the form already has, so calling it again does
// not add a second. An unknown tag, or a private variable that is not to be shown, adds nothing
// and still returns ok; the caller cannot tell this from the result.
int WZDBManagerQt::add_variable_to_form(WZDatabase& db, WZDBObject& object, bool withParents, const std::string& tag,
                                        const std::string& toolTip, bool showPrivate, WZFormQt& form, bool readOnly,
                                        bool noSuggestions)
{
    const WZVariable* variable = object.get_var_by_tag(tag, withParents);
    if (variable == nullptr || (variable->get_private() && !showPrivate))
        return WZErrC_ok;
    WZFormItemQt* item = form.get_item_by_tag(variable->get_tag());
    const bool isNew = item == nullptr;
    if (isNew) {
        item = new WZFormItemQt();
        item->set_label(variable->get_tag());
        item->set_signal_final_edit(true);
        // The item joins the form before it gets its type, and is still used below, so the form
        // must keep this very object.
        WZ_RETURN_ON_WARN(form.add_item(item, -1));
    }
    // This is decided afresh on each call: a field that was editable turns into a plain label once
    // its variable is derived or calculated, or the caller asks for read-only.
    if (variable->isderived() || object.sysval_is_calculated(variable->get_tag()) || readOnly)
        item->set_label_type(variable->get_tag(), variable->get_value());
    else
        WZ_RETURN_ON_WARN(set_field_type(db, *variable, *item, isNew, noSuggestions));
    // An empty tip leaves an existing field's tooltip in place.
    if (!toolTip.empty())
        item->set_tooltip(toolTip);
    return WZErrC_ok;
}

// Fields are added in the order of the object's variables. System values are filtered only here:
// add_variable_to_form called directly will show one.
int WZDBManagerQt::load_form(WZDatabase& db, WZDBObject& object, bool withParents, bool showSysValues, bool showPrivate,
                             WZFormQt& form)
{
    for (int i = 0; i < object.get_nvars(withParents); ++i) {
        const WZVariable* variable = object.get_var_by_index(i, withParents);
        if (variable == nullptr || (variable->issysvalue() && !showSysValues)
            || (variable->get_private() && !showPrivate))
            continue;
        // The variable is passed by tag and looked up again, so two variables sharing a tag end up
        // in one field, showing the one get_var_by_tag finds.
        WZ_RETURN_ON_WARN(add_variable_to_form(db, object, withParents, variable->get_tag(), "", showPrivate, form,
                                               /*readOnly=*/false, /*noSuggestions=*/false));
    }
    return WZErrC_ok;
}

// Checks the text as typed, stores its normalised form, updates the object's variables, then
// checks the object as a whole. When that last check fails, the result is WZErrC_InvalidValue but
// the new value is already in the object.
int WZDBManagerQt::save_value(const std::string& tag, const std::string& value, WZDBObject& object, bool withParents,
                              std::string& message)
{
    message.clear();
    if (!object.pre_validate_value(tag, value, message))
        return WZErrC_InvalidValue;
    // System values are stored exactly as given. A tag without a variable stores nothing, yet the
    // update and the final check still run.
    if (const WZVariable* variable = object.get_var_by_tag(tag, withParents))
        object.set_var_value(tag, variable->issysvalue() ? value : normalised(*variable, value), withParents);
    WZ_RETURN_ON_WARN(object.update_vars());
    return object.post_validate_values(message) ? WZErrC_ok : WZErrC_InvalidValue;
}

// Both branches end in start_spec_confirm, which opens the list and tells its failures; the ok
// returned here says nothing about whether it opened.
int WZDBManagerQt::start_speclist()
{
    if (needs_save())
        WZMessageBoxQt::question(this, &WZDBManagerQt::start_spec_confirm, "Spec Edit",
                                 "Do you want to save a copy of your data before you modify the specs?",
                                 WZMessageBox::C_Yes, WZMessageBox::C_No, this);
    else
        start_spec_confirm(WZMessageBox::C_No);
    return WZErrC_ok;
}

void WZDBManagerQt::start_spec_confirm(string option)
{
    // The copy asked for comes first: without it (a full disk, told) the
    // specs are not opened.
    if (option == WZMessageBox::C_Yes) {
        (void)tell_failure(WZ_CATCH_VALUE(user_save()));
        // The document's state decides here, not the result of the save: while changes remain
        // unsaved, the specs stay closed. Answering No skips this test and goes on with the
        // unsaved changes.
        if (needs_save())
            return;
    }
    impl->m_validateSpecs = true;
    impl->m_validateQueries = true;
    // The leading 2 is the code Qt's SIGNAL macro puts before a signature, so the target is this
    // window's schema_changed signal, not a slot.
    wzhandle_error(WZ_CATCH_VALUE(WZSpecListQt::start(m_db, -1, WZSlotQt(this, "2schema_changed()"), this)), 2);
}

// Opens the editor only if the script currently in error belongs to the given object; otherwise it
// does nothing and returns ok.
int WZDBManagerQt::start_script_edit(int objectId)
{
    int errorObject = -1;
    int specId = -1;
    const WZDBScript* failing = m_db.get_error_script(nullptr, errorObject, specId);
    // The database is itself an object with scripts, so its own id is tried before the lookup
    // among its objects.
    WZDBObject* object = objectId == m_db.get_id() ? &m_db : m_db.get_object_by_id(objectId);
    if (failing == nullptr || object == nullptr || errorObject != objectId)
        return WZErrC_ok;
    // The failing script is matched by address, which also yields the non-const pointer the editor
    // needs. If it is not among the object's own scripts, no dialog opens.
    for (int i = 0; i < object->get_nscripts(); ++i) {
        WZDBScript* script = object->get_script_no(i);
        if (script != failing)
            continue;
        // The dialog edits one object: inside an edit of it, undone by
        // Cancel and committed by Ok as one undo step.
        auto* editor = new WZScriptEditQt(m_db, *object, script, /*editable=*/true, this);
        WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*editor));
        break;
    }
    return WZErrC_ok;
}
