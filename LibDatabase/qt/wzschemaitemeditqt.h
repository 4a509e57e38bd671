#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <functional>
#include <string>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class WZButtonBoxQt;
class WZDatabase;
class WZDBObject;
class WZLineEditQt;
class WZSlotQt;
class WZTextBrowserQt;
class WZTextEditQt;

// The editor of one named schema text of a database (an object spec or a
// query): a name, the text, a test build that reports the first error in
// the results pane and puts the cursor on its line, Ok and Cancel.
//
// It runs inside an edit of its object (WZDatabase::edit_object, made by
// the opener): Build and Ok store the working text into the object, Ok with
// a passing build commits the edit as one undo step and closes with the
// object's id; Cancel reverts the edit (a created object disappears) and
// closes with -1, asking first once anything was typed. With an outside
// editor set (the parameter "Editor"), Edit sends the text through it. A failed build is
// no error for the user interface: its message goes to the results pane
// and the pending error is dropped, so no error dialog follows.
class WZSchemaItemEditQt : public WZDialogQt
{
    Q_OBJECT

public:
    using string = std::string;
    // The fixed texts of one kind of editor.
    struct Texts
    {
        const char* objectName;
        const char* title;
        const char* nameLabelName;
        const char* nameLabel;
        const char* nameFieldName;
        const char* nameTip;
        const char* detailsName;
        const char* detailsTip;
        const char* buildTip;
        const char* helpPage;
        const char* helpSummary;
        const char* errorText;
        const char* operation;
    };
    ~WZSchemaItemEditQt() override;
    void dump(std::ostream& os, int indent) const override;
    // The fields from the object as stored (their change slots do not run).
    int update_display() override;
    int update_results();
    // Parses the object's stored text: "Passed", or a build failure (the
    // parser's warning, dropped) with the cursor on its line. An error of
    // error severity is returned.
    int compile();
    // The "Build Results" box shared by the schema dialogs: the results
    // text with a close button on its right; appended to the layout.
    static QGroupBox* add_results_box(QWidget* owner, QVBoxLayout* layout, QTextBrowser* results,
                                      const char* layoutName, const char* closeTip, QPushButton*& closeButton);
    const std::string& get_test_results() const { return m_testResults; }
    bool is_changed() const { return m_changed; }

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* editFrame;
    QHBoxLayout* nameLayout;
    QLabel* nameLabel;
    WZLineEditQt* nameField;
    WZTextEditQt* details;
    QGroupBox* buildBox;
    WZTextBrowserQt* buildText;
    QPushButton* buildCloseButton;
    WZButtonBoxQt* buttonBox;

public slots:
    void ok_pressed();
    void cancel_pressed();
    void confirm_cancel(string option);
    void build_pressed();
    void build_close_pressed();
    // The text of the field goes through the outside editor; what comes back
    // becomes the item's text and the field's.
    void edit_pressed();

protected:
    WZSchemaItemEditQt(WZDatabase& database, const Texts& texts, QWidget* parent);
    void set_defaults(bool withBase);
    // Connects the slot to the editor's finished_closing and runs it
    // modally; returns once it has closed (it deletes itself). A failure to
    // open it is returned; its closing id is no error value.
    static int run(WZSchemaItemEditQt* editor, const WZSlotQt& slot);
    // The end of every start_edit: without an item the assertion (named
    // by `what`), else the item's edit begun and the editor `make` builds
    // run on it.
    static int edit_item(WZDatabase& database, WZDBObject* item, bool creating, const char* what,
                         const std::function<WZSchemaItemEditQt*()>& make, const WZSlotQt& slot);

    virtual int item_id() const = 0;
    virtual std::string item_name() const = 0;
    virtual std::string item_text() const = 0;
    virtual void set_item_text(const std::string& text) = 0;
    virtual int parse_item(int* errLine) = 0;
    // The name field changed (the text as typed).
    virtual void name_typed(const std::string& name) = 0;
    // Ok after a passing build, before the commit: the typed name reaches
    // the object.
    virtual int store_name() = 0;

    WZDatabase& m_database;
    const Texts& m_texts;
    std::string m_editText;
    std::string m_testResults;
    bool m_changed;

private slots:
    void name_changed(const QString& text);
    void text_changed();

private:
    // Reverts the edit and closes with -1.
    void revert_and_close();
};
