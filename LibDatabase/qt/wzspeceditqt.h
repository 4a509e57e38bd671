#pragma once

#include "LibDatabase/qt/wzschemaitemeditqt.h"

#include <string>

class WZObjectSpec;
class WZSlotQt;

// The "Edit Object Spec" dialog: one object spec's name and text. The name
// reaches the spec only through Ok, which renames the references of every
// other spec first ("Edit objectspec").
class WZSpecEditQt : public WZSchemaItemEditQt
{
    Q_OBJECT

public:
    WZSpecEditQt(WZDatabase& database, WZObjectSpec& spec, QWidget* parent);
    ~WZSpecEditQt() override;
    void set_defaults(bool withBase = true);

    // Opens the editor on the spec of editId; with editId -1 on a new spec
    // ("Add objectspec"), empty or, with copyId, a copy of that spec named
    // after it with "Copy". Returns once the editor has closed; the slot
    // hears the spec's id after Ok, -1 after Cancel.
    static int start_edit(WZDatabase& database, int editId, int copyId, const WZSlotQt& slot, QWidget* parent);

    const std::string& get_edit_name() const { return m_editName; }

protected:
    int item_id() const override;
    std::string item_name() const override;
    std::string item_text() const override;
    void set_item_text(const std::string& text) override;
    int parse_item(int* errLine) override;
    void name_typed(const std::string& name) override;
    int store_name() override;

private:
    WZObjectSpec& m_spec;
    std::string m_editName;
};
