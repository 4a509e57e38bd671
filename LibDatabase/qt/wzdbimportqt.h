#pragma once

#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wzwidgetqt.h"

#include <string>

class WZDatabase;
class WZDBManagerQt;

// Brings another database file of the application into a document window:
// the user picks the file, then it is merged into the loaded database,
// replaces the loaded data (saved and pushed at once), or is copied into
// the data folder to be opened. Shown over the window while it runs; it
// closes itself (and is deleted) when it ends with load_complete,
// load_failed or load_cancelled, or after an error it has shown.
class WZDBImportQt : public WZWidgetQt
{
    Q_OBJECT

public:
    // The text type of the signals and slots, as registered for
    // connections made by signature.
    using string = std::string;

    // Buttons of the import question (with WZMessageBox::C_Cancel).
    static const std::string C_Merge;
    static const std::string C_Replace;
    static const std::string C_Open;

    // ask: ask whether to merge, replace or open; otherwise replace when a
    // file is loaded, else open. Always WZErrC_ok.
    static int start_import(WZDatabase& db, const std::string& title, const std::string& filter, bool ask, bool replace,
                            WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure, WZSlotQt cancellation);

    WZDBImportQt(WZDatabase& db, const std::string& title, const std::string& filter, bool ask, bool replace,
                 WZDBManagerQt& window);
    ~WZDBImportQt() override;
    void set_defaults(bool all = true);
    void dump(std::ostream& os, int indent) const override;

    const std::string& get_import_file() const { return m_importFile; }

signals:
    void load_complete(string loadFileName);
    void load_failed();
    void load_cancelled();

public slots:
    void db_import1();
    void db_import2(string fileName);
    void db_import3(string option);

private:
    // Closes the overlay; it is deleted once closed.
    void finish();
    // Closes the overlay and reports: completion with the loaded path when
    // the value is WZErrC_ok, otherwise shows the failure.
    void end(int value, const std::string& loaded);
    void merge();
    void replace();
    void open_copy();

    WZDatabase& m_db;
    WZDBManagerQt& m_window;
    std::string m_title;
    std::string m_filter;
    std::string m_importFile;
    bool m_ask;
    bool m_replace;
};

std::ostream& operator<<(std::ostream& os, const WZDBImportQt& overlay);
