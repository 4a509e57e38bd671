#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "LibObject/object/wzidlist.h"

#include <string>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTextBrowser;
class QTreeWidgetItem;
class QVBoxLayout;
class WZButtonBoxQt;
class WZButtonQt;
class WZDatabase;
class WZSlotQt;
class WZTextBrowserQt;
class WZTreeWidgetQt;

// The "Database Schema" dialog: the object specs ("OS: " rows) and queries
// ("Q: " rows) of a database, the text of the selected one, and the
// commands on them: add, clone and edit (in their editors, each change its
// own undo step), delete or merge, build all, apply the specs to every
// object, export and import a schema file.
//
// Build failures are no errors: the first failing item's message becomes
// the results text and the item is selected. Every command that may change
// the schema sets "needs apply"; only a successful apply clears it, and
// closing meanwhile asks whether to apply (Yes applies and closes, No
// closes, Cancel stays).
class WZSpecListQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The answer types by the names the slot texts use.
    using string = std::string;

    WZSpecListQt(WZDatabase& database, QWidget* parent);
    ~WZSpecListQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Runs the dialog modally; the slot hears finished_closing(int) when it
    // closes. specId >= 0 preselects that spec and lists its failing
    // scripts in the results pane.
    static int start(WZDatabase& database, int specId, const WZSlotQt& slot, QWidget* parent);
    int start(int specId);

    int update_display() override;
    int display_build_results();
    int display_current_spec();
    int handle_selection();
    // At most 700 pixels wide: the list and the selected text take turns.
    bool narrow_mode() const;
    // Parses every spec, then every query; the first failure ends it.
    int compile();
    int apply();

    const std::string& get_latest_compile() const { return m_latestCompile; }
    bool get_need_apply() const { return m_needApply; }

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QHBoxLayout* horizontalLayout;
    WZTreeWidgetQt* specList;
    WZTextBrowserQt* specDetails;
    QFrame* closeButtonFrame;
    QPushButton* closeDetailsButton;
    QGroupBox* buildBox;
    QTextBrowser* resultsText;
    QPushButton* buildCloseButton;
    WZButtonBoxQt* buttonBox;

signals:
    void specs_applied();

public slots:
    void import_pressed();
    void confirm_import(string fileName);
    void export_pressed();
    void confirm_export(string fileName);
    void close_pressed();
    void confirm_apply(string option);
    void add_pressed();
    void confirm_add(string option);
    void add_spec_pressed();
    void add_query_pressed();
    void clone_pressed();
    void delete_pressed();
    void confirm_delete(string option, WZIdList id);
    void confirm_merge(string option, WZIdList ids);
    void edit_pressed();
    void build_pressed();
    void apple_pressed();
    void selection_changed();
    void on_specList_itemActivated(QTreeWidgetItem* item);
    void edit_completed(int id);
    void build_close_pressed();
    void details_close_pressed();

private:
    // Opens the spec or query editor on (editId, copyId); false when the
    // opener's failure stopped the command.
    bool open_editor(bool isSpec, int editId, int copyId);
    // The selection emptied (and the item selected, when id >= 0).
    void select_only(int id);
    // The refusal to delete spec A, or "" when it may go; asks the merge
    // question itself when it offers one (then `asked` is set).
    std::string delete_refusal(int id, bool& asked);
    // Deletes each id of the list (a spec or a query) and completes the
    // operation; false when a failure stopped it.
    bool delete_ids(const WZIdList& ids);

    WZDatabase& m_database;
    std::string m_latestCompile;
    bool m_needApply;
    std::string m_lastExport;
    WZButtonQt* m_cloneButton;
    WZButtonQt* m_editButton;
    WZButtonQt* m_deleteButton;
    WZButtonQt* m_buildButton;
    WZButtonQt* m_applyButton;
};

std::ostream& operator<<(std::ostream& os, const WZSpecListQt& dialog);
