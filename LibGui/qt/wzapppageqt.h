#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <string>
#include <vector>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class WZButtonBoxQt;
class WZMainWindowQt;

// The application page: a modal page of large flat buttons for what is
// about the application rather than the document. Under the logo and the
// application's name stand, in one column, a button per other open
// document window (which brings it to the front), Settings (when the
// caller names its slot), About, New Features, Feedback and User Manual;
// the caller's own entries fill a second column. Refresh asks every open
// window to refresh itself; Close ends the page.
//
// The buttons that lead to another window close the page first. About, New
// Features, Feedback and User Manual then fire the main window's slot of
// the same purpose (about_selected, features_selected, feedback_selected,
// manual_selected, reached by name) 500 ms later, from a single-shot timer
// owned by the main window, so that the page has gone before the next
// window opens.
class WZAppPageQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The delay of the four delayed buttons, and the object name of the
    // timers that fire them.
    static constexpr int C_DelayMs = 500;
    static const char* const C_DelayTimer;

    // One entry of the page. What it shows depends on what it has: a text,
    // an icon, an action or a menu make a button; nothing of those makes a
    // column break (m_newColumn) or a separator line.
    struct Button_T
    {
        std::string m_text;
        // An image resource path.
        std::string m_icon;
        // The object whose slot (SLOT text form, "1about_pressed()") the
        // button fires.
        QObject* m_receiver = nullptr;
        std::string m_slot;
        // Triggered instead of a slot.
        QAction* m_action = nullptr;
        // Opened as a touch menu list instead of a slot.
        QMenu* m_menu = nullptr;
        // On an otherwise empty entry: later entries go to the second column.
        bool m_newColumn = false;
        // The button closes the page before doing its work.
        bool m_close = true;
        // Given only to an icon-only entry's button, as its "ID" property.
        int m_id = -1;
    };

    // The main window and the menu are not owned; the main window must
    // outlive the page's delayed timers (they are its children). `text` is
    // kept with the page and not read.
    WZAppPageQt(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QMenu* menu,
                WZMainWindowQt* mainWindow, const std::string& text, QWidget* parent);
    ~WZAppPageQt() override;
    void dump(std::ostream& os, int indent) const override;
    // Rebuilds the columns and the icon strip from the entries. An entry
    // whose slot cannot be connected is still shown (its button does
    // nothing); the first such failure is returned.
    int update_display() override;
    // The first entry has the keys, framed.
    void take_focus() override;

    // Runs the page modally over parent's top-level window; WZErrC_ok, or
    // the value of a failure to run it. The page deletes itself on closing.
    static int start(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QMenu* menu,
                     WZMainWindowQt* mainWindow, const std::string& text, QWidget* parent);

    const std::vector<Button_T>& get_buttons() const { return m_buttons; }

    QVBoxLayout* verticalLayout_2;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* nameLayout;
    QLabel* appIcon;
    QLabel* appLabel;
    WZButtonBoxQt* extraButtons;
    QHBoxLayout* listLayout;
    QScrollArea* leftScroll;
    QWidget* leftScrollWidget;
    QVBoxLayout* verticalLayout_3;
    QFrame* leftList;
    QScrollArea* rightScroll;
    QWidget* rightScrollWidget;
    QVBoxLayout* verticalLayout_4;
    QFrame* rightList;
    WZButtonBoxQt* buttonBox;

public slots:
    void close_pressed();
    void manual_pressed();
    void about_pressed();
    void new_features_pressed();
    void feedback_pressed();
    void menu_pressed();
    // Raises every open window whose file name is the pressed button's text.
    void switch_window();
    // Every open window's update_all_display (for a document window: its
    // reaction to a changed database), in order; the page stays open. A
    // failure goes to the error dialog, and one the user stops with ends
    // the round.
    void refresh_pressed();

private:
    void setup_form();
    void add_entries(const std::string& settingsSlot, const std::vector<Button_T>& buttons, QWidget* parent);
    // Closes the page, then arms the main window's single shot to `slot`.
    void close_and_fire(const char* slot);

    WZMainWindowQt* m_mainWindow;
    std::string m_extraText;
    std::vector<Button_T> m_buttons;
    QMenu* m_menu;
};

std::ostream& operator<<(std::ostream& os, const WZAppPageQt& page);
