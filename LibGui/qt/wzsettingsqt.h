#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzformitemqt.h"

#include <iosfwd>
#include <string>
#include <vector>

class QGridLayout;
class QSpacerItem;
class QTabWidget;
class QVBoxLayout;
class WZButtonBoxQt;
class WZFormQt;
class WZNotifyList;
class WZSettingsFormQt;

// One system value shown in the generated tab of the preferences dialog.
struct WZSettingsQtEntry
{
    std::string m_key;
    // The field's label, and the tag by which the form's edits find it.
    std::string m_label;
    // Read from the settings store when registered, replaced by edits.
    std::string m_value;
    WZFormItemQt::E_DataType m_type;
    // The offered texts of a choice entry.
    std::vector<std::string> m_choices;
};

// The tabbed preferences dialog. It holds:
//  - a generated first tab: one form field per system value registered with
//    add_param; it is removed before the dialog shows when none is;
//  - settings pages (WZSettingsFormQt), one tab each, in the order added.
// How a caller uses it:
//     auto* dialog = new WZSettingsQt(window);   // deletes itself on close
//     dialog->add_form(page, ":/LibGui/images/32/Clock.png");
//     dialog->add_notify(list);
//     dialog->set_help("Preferences.html");
//     int ret = dialog->start(1);                // returns once closed
// OK stores every registered value, then runs every page's read_form in tab
// order, each failure shown at once: a warn-user failure lets OK go on, a
// warning or worse leaves the dialog open (later pages unread). When all
// are read it closes with 1. Cancel stores nothing and closes with 0.
class WZSettingsQt : public WZDialogQt
{
    Q_OBJECT

public:
    explicit WZSettingsQt(QWidget* parent);
    ~WZSettingsQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Registers a system value for the generated tab; its value is read
    // from the settings store now (empty when unset).
    void add_param(const std::string& key, const std::string& label, WZFormItemQt::E_DataType type);
    // A choice entry offering `choices`.
    void add_param(const std::string& key, const std::string& label, const std::vector<std::string>& choices);
    // Appends the page as the last tab; the tab widget becomes its Qt parent
    // and deletes it with the dialog. A title beginning with ":" and holding
    // ".png" is an image resource: an icon tab without text. A null page
    // raises the owning array's assertion error and adds no tab.
    int add_form(WZSettingsFormQt* page, const std::string& title);
    // Adds the notification settings page for `list` (not owned).
    int add_notify(WZNotifyList& list);
    // The Help button (and F1): the quick tour, with `page` as the manual.
    void set_help(const std::string& page);
    // Sets the generated form's columns, runs the dialog modally and
    // returns once it has closed: 0 or the error value of a failure.
    int start(int columns);
    int update_display() override;

    int get_npages() const { return m_form.size(); }
    WZSettingsFormQt* get_page(int index) const;
    int get_nentries() const { return m_entries.size(); }
    const WZSettingsQtEntry* get_entry(int index) const;
    const std::string& get_help() const { return m_helpPage; }

    // The widgets, named as in the dialog's layout.
    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QSpacerItem* topSpacer;
    QTabWidget* tabWidget;
    QWidget* settingsTab;
    QGridLayout* gridLayout_2;
    WZFormQt* form;
    QSpacerItem* formSpacer;
    WZButtonBoxQt* buttonBox;

public slots:
    void form_modified(const QString& tag, const QString& value);
    void ok_pressed();
    void cancel_pressed();
    void help_pressed();

private:
    void setup_form();
    // The field of one entry, or null for a type outside the kinds.
    static WZFormItemQt* make_item(const WZSettingsQtEntry& entry);

    WZPtrArray<WZSettingsQtEntry> m_entries;
    // How many entries already have their field (or were found to have no
    // kind to show): later refreshes add only the newer ones.
    int m_entriesShown = 0;
    WZPtrArray<WZSettingsFormQt> m_form;
    std::string m_helpPage;
};

std::ostream& operator<<(std::ostream& os, const WZSettingsQt& dialog);
