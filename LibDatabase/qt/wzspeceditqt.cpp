/*
 * Edits one object spec in the shared schema item dialog, supplying the spec's own texts, storage
 * and parsing to the base class. start_edit finds or makes the spec and hands it to edit_item
 * together with a factory for the dialog. The text goes straight to and from m_spec, while a typed
 * name waits in m_editName until store_name carries it over.
 */
#include "LibDatabase/qt/wzspeceditqt.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibGui/qt/wzslotqt.h"

namespace {

const WZSchemaItemEditQt::Texts* spec_texts();

} // namespace

WZSpecEditQt::WZSpecEditQt(WZDatabase& database, WZObjectSpec& spec, QWidget* parent)
    : WZSchemaItemEditQt(database, *spec_texts(), parent)
    , m_spec(spec)
{
    set_defaults(false);
}

WZSpecEditQt::~WZSpecEditQt() = default;

void WZSpecEditQt::set_defaults(bool withBase)
{
    WZSchemaItemEditQt::set_defaults(withBase);
    m_editName = m_spec.get_name();
}

int WZSpecEditQt::start_edit(WZDatabase& database, int editId, int copyId, const WZSlotQt& slot, QWidget* parent)
{
    WZObjectSpec* spec = nullptr;
    // Any negative editId means a new spec, and only then is copyId looked at. With editId -1 and
    // the copyId of a spec "Person", the database gains a spec "PersonCopy" before the editor
    // opens.
    const bool creating = editId < 0;
    if (creating) {
        const WZObjectSpec* source = copyId >= 0 ? database.get_objectspec_by_id(copyId) : nullptr;
        if (copyId < 0) {
            spec = new WZObjectSpec();
        } else if (source != nullptr) {
            spec = new WZObjectSpec(*source);
            spec->set_name(source->get_name() + "Copy");
        }
        if (spec != nullptr) {
            const int added = WZ_PASS_ON(database.add_objectspec(spec));
            if (iswzwarn(added))
                return added;
        }
    } else {
        spec = database.get_objectspec_by_id(editId);
        // A built-in spec is stored before its edit, or Ok would change it
        // only in memory.
        if (spec != nullptr)
            WZ_RETURN_ON_WARN(database.store_builtin_spec(spec, spec->get_text()));
    }
    // spec is still null here when the id named no spec. The factory dereferences it, so edit_item
    // must not call the factory in that case.
    return WZ_PASS_ON(edit_item(
        database, spec, creating, "spec", [&] { return new WZSpecEditQt(database, *spec, parent); }, slot));
}

int WZSpecEditQt::item_id() const
{
    return m_spec.get_id();
}

std::string WZSpecEditQt::item_name() const
{
    return m_spec.get_name();
}

std::string WZSpecEditQt::item_text() const
{
    return m_spec.get_text();
}

void WZSpecEditQt::set_item_text(const std::string& text)
{
    m_spec.set_text(text);
}

int WZSpecEditQt::parse_item(int* errLine)
{
    return WZ_PASS_ON(m_database.parse_objectspec(m_spec, errLine));
}

void WZSpecEditQt::name_typed(const std::string& name)
{
    m_editName = name;
}

int WZSpecEditQt::store_name()
{
    if (m_editName == m_spec.get_name())
        return WZErrC_ok;
    // The references are renamed while the spec still has its old name, which rename_spec is given
    // to look for. If that fails, the function returns before set_name and the spec keeps its old
    // name.
    WZ_RETURN_ON_WARN(m_database.rename_spec(m_spec.get_name(), m_editName));
    m_spec.set_name(m_editName);
    return WZErrC_ok;
}

namespace {

const WZSchemaItemEditQt::Texts* spec_texts()
{
    // The strings fill Texts by position, so their order must match its fields. Being static, the
    // table outlives the dialogs that refer to it.
    static const WZSchemaItemEditQt::Texts s_texts = {
        "WZSpecEditQt",
        "Edit Object Spec",
        "specNameLabel",
        "Spec Name",
        "specNameField",
        "The name to give to the new spec.",
        "specDetails",
        "The actual details of the spec.",
        "Test build the spec.",
        "ObjectSpec.html",
        "This dialog lets you edit an object spec.",
        "There is an error in this spec (see build results).",
        "Edit objectspec",
    };
    return &s_texts;
}

} // namespace
