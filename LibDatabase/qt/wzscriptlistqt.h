#pragma once

#include "LibGui/qt/wzwindowqt.h"
#include "LibObject/object/wzid.h"

#include <QWidget>

#include <iosfwd>
#include <string>

class QFrame;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class WZDatabase;
class WZDBObject;
class WZTreeWidgetQt;

// A panel listing the scripts of one object: its own ("User Script"),
// which can be added, edited and deleted, and those its spec defines
// ("System Script"), which open view-only. Every script opens in the
// script editor, whose Ok is one undoable step; a deletion, asked first,
// is one undoable "Delete Script". Inert until initialise.
//
// A row's id number is the script's index in the object's (or the spec's)
// list; the slots address the script by it.
class WZScriptListQt : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    // The answer types by the names the slot texts use.
    using string = std::string;

    static const std::string C_DeleteOperation;

    explicit WZScriptListQt(QWidget* parent);
    ~WZScriptListQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Shows the object's scripts and those of its spec (none when the
    // object has no spec). Always WZErrC_ok.
    int initialise(WZDatabase& db, WZDBObject& object);
    // Refills both lists, keeping their sort order, scroll position and
    // selection; a list with nothing to show is left as it is.
    int update_display();

    WZDatabase* get_database() const { return m_database; }
    WZDBObject* get_object() const { return m_object; }
    WZDBObject* get_spec() const { return m_spec; }

    QVBoxLayout* verticalLayout_2;
    QFrame* frame;
    QGridLayout* gridLayout;
    WZTreeWidgetQt* userScriptList;
    QPushButton* addScriptButton;
    QPushButton* editScriptButton;
    QPushButton* deleteScriptButton;
    QFrame* frame_2;
    QVBoxLayout* verticalLayout;
    WZTreeWidgetQt* specScriptList;

public slots:
    void on_addScriptButton_pressed();
    void on_editScriptButton_pressed();
    void on_deleteScriptButton_pressed();
    // Yes removes the object's script whose index is index's id number.
    void delete_confirmed(string option, WZId index);
    void user_id_activated(int id);
    void spec_id_activated(int id);

private:
    void build_form();
    // The selected row's index into the object's scripts, or -1.
    int selected_user_script() const;
    // Opens the script editor on the object's script (or, not editable, on
    // its spec's) of that index, then refreshes unless it failed.
    void open_editor(int index, bool editable);
    // Ends the chain of value, then refreshes when it did not fail.
    void refresh_after(int value);

    WZDatabase* m_database;
    WZDBObject* m_object;
    WZDBObject* m_spec;
};

std::ostream& operator<<(std::ostream& os, const WZScriptListQt& list);
