#pragma once

#include "LibDatabase/db/wzdbscript.h"
#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class WZButtonBoxQt;
class WZDatabase;
class WZDBObject;
class WZLineEditQt;
class WZTextBrowserQt;
class WZTextEditQt;

// The "Script Edit" dialog: the name, shortcut and JavaScript text of one
// script of a database object, with the error its last run reported and a
// syntax check (Build). It works on a copy of the script.
//
// An editable dialog runs inside an edit of its object, begun when it is
// made: Ok stores the copy (the text cleaned of typographic characters, the
// error cleared), marks the object changed and commits the edit as the one
// undoable step "Edit script"; Cancel, Esc and the close box revert the
// edit. A view-only dialog changes nothing.
class WZScriptEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    // script: the script to edit, held by the object; null for a new one,
    // which Ok appends to the object's scripts.
    WZScriptEditQt(WZDatabase& database, WZDBObject& object, WZDBScript* script, bool editable, QWidget* parent);
    ~WZScriptEditQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // The fields from the working copy; the error box only for an error text.
    int update_display() override;

    // Opens the dialog modally: editable on the object's own script of that
    // index (a negative index: a new script), or view-only on the script of
    // that index of the object's spec.
    static int start(WZDatabase& database, WZDBObject& object, int index, bool editable, QWidget* parent);

    const WZDBScript& get_edit_script() const { return m_editScript; }
    bool is_editable() const { return m_editable; }

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QHBoxLayout* horizontalLayout;
    QLabel* nameLabel;
    WZLineEditQt* nameField;
    QLabel* shortcutLabel;
    WZLineEditQt* shortcutField;
    WZTextEditQt* scriptField;
    WZTextBrowserQt* errorText;
    WZButtonBoxQt* buttonBox;

public slots:
    void ok_pressed();
    void cancel_pressed();
    void build_pressed();
    // The script field's text goes through the outside editor; only that
    // field takes what comes back (name and shortcut stay as typed).
    void edit_pressed();

private:
    // Shows the text in the error box (plain: it quotes the script).
    void show_error(const std::string& text);
    // Ends the dialog once; the edit is committed or reverted before.
    void finish(int result);

    WZDatabase& m_database;
    WZDBObject& m_object;
    WZDBScript* m_script;
    WZDBScript m_editScript;
    // The script as it was, and its place: a revert reads the object back
    // without the run-time error, which Cancel puts back.
    WZDBScript m_original;
    int m_scriptIndex;
    bool m_editable;
    // The edit of the object is held (begun when made, ended by Ok or Cancel).
    bool m_editing;
    bool m_finished;
};

std::ostream& operator<<(std::ostream& os, const WZScriptEditQt& editor);
