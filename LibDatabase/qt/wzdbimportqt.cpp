#include "LibDatabase/qt/wzdbimportqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzsetcursorqt.h"

#include <QCoreApplication>

const std::string WZDBImportQt::C_Merge = "Merge";
const std::string WZDBImportQt::C_Replace = "Replace";
const std::string WZDBImportQt::C_Open = "Open";

int WZDBImportQt::start_import(WZDatabase& db, const std::string& title, const std::string& filter, bool ask,
                               bool replace, WZDBManagerQt& window, WZSlotQt completion, WZSlotQt failure,
                               WZSlotQt cancellation)
{
    auto* overlay = new WZDBImportQt(db, title, filter, ask, replace, window);
    completion.connect(overlay, SIGNAL(load_complete(string)));
    failure.connect(overlay, SIGNAL(load_failed()));
    cancellation.connect(overlay, SIGNAL(load_cancelled()));
    overlay->show();
    overlay->setGeometry(0, 0, window.width(), window.height());
    overlay->raise();
    overlay->db_import1();
    return WZErrC_ok;
}

WZDBImportQt::WZDBImportQt(WZDatabase& db, const std::string& title, const std::string& filter, bool ask, bool replace,
                           WZDBManagerQt& window)
    : WZWidgetQt(&window)
    , m_db(db)
    , m_window(window)
    , m_title(title)
    , m_filter(filter)
    , m_ask(ask)
    , m_replace(replace)
{
    if (objectName().isEmpty())
        setObjectName("WZDBImportQt");
    resize(400, 595);
    setWindowTitle("Form");
    setAttribute(Qt::WA_DeleteOnClose);
    set_defaults(false);
}

WZDBImportQt::~WZDBImportQt() = default;

void WZDBImportQt::set_defaults(bool all)
{
    if (all)
        WZWidgetQt::set_defaults(true);
}

void WZDBImportQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBImportQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

void WZDBImportQt::finish()
{
    close();
}

void WZDBImportQt::end(int value, const std::string& loaded)
{
    finish();
    if (value == WZErrC_ok) {
        emit load_complete(loaded);
        return;
    }
    // A failure is shown and never reported as a completion; after an error
    // of severity 2 or more nothing is reported at all. An import that
    // failed leaves the document as it was: the OK that closes the message
    // ends the program only for a fatal error.
    if (wzhandle_error(value, WZErrSeverityFatal) < WZErrSeverityWarning)
        emit load_failed();
}

void WZDBImportQt::db_import1()
{
    const bool inApp = WZWindow::is_mobile();
    const int asked = WZ_CATCH_VALUE(WZFileSelectQt::get_open_file(m_title, wzapplication()->get_documents_dir(),
                                                                   m_filter, false, inApp,
                                                                   WZSlotQt(this, SLOT(db_import2(string))), this));
    if (wzhandle_error(asked, WZErrSeverityFatal) >= WZErrSeverityWarning) {
        finish();
        return;
    }
    // The desktop chooser has answered before it returns: nothing chosen
    // means the user closed it, and the import ends as cancelled so that
    // the window is usable again.
    if (!inApp && m_importFile.empty()) {
        finish();
        emit load_cancelled();
    }
}

void WZDBImportQt::db_import2(string fileName)
{
    if (fileName.empty())
        return;
    m_importFile = fileName;
    if (m_ask) {
        WZIdList ids;
        ids.add(WZId());
        WZMessageBoxQt::start(ids, this, &WZDBImportQt::db_import3, "Import Type",
                              "Choose one of the following:\n"
                              "- Open - Load the import file into the app directory and open it in a new window.\n"
                              "- Replace - Replace your current data with the import file.\n"
                              "- Merge - Merge the import file into this database.",
                              "", C_Merge, C_Replace, C_Open, WZMessageBox::C_Cancel, QIcon(), this);
        return;
    }
    if (m_replace)
        db_import3(m_db.is_loaded() ? C_Replace : C_Open);
}

void WZDBImportQt::db_import3(string option)
{
    if (option == C_Merge)
        merge();
    else if (option == C_Replace)
        replace();
    else if (option == C_Open)
        open_copy();
    else {
        finish();
        emit load_cancelled();
    }
}

void WZDBImportQt::merge()
{
    int merged;
    {
        repaint();
        QCoreApplication::processEvents();
        WZSetCursorQt busy(Qt::WaitCursor);
        merged = WZ_CATCH_VALUE(m_db.import_db(m_importFile, nullptr));
    }
    end(merged, m_importFile);
}

void WZDBImportQt::replace()
{
    // Read whole: a file that cannot be read to its end (a folder chosen, a
    // device gone) is told so, and replaces nothing.
    std::string text;
    const int read = WZ_CATCH_VALUE(wz_read_file(m_importFile, text));
    if (iswzwarn(read)) {
        end(read, "");
        return;
    }
    // A last line without its line break reads as one with it.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    // The text is read whole aside first: only one that reads replaces the
    // document. The replacement itself starts by closing the document, and
    // a text it cannot read then leaves the file's data without the steps
    // journalled since the last save.
    const int readable = WZ_CATCH_VALUE(m_db.check_text(text, m_importFile));
    if (iswzwarn(readable)) {
        const std::string why = wzuserinfo_get();
        wzuserinfo_set("%s Nothing was imported; your document and its changes are as they were.", why.c_str());
        end(readable, "");
        return;
    }
    const int replaced = WZ_CATCH_VALUE(m_db.replace_file(text));
    if (replaced != WZErrC_ok) {
        // Not a database after all (the document holds its own file's data
        // again), or the replacement failed: nothing is saved or pushed, and
        // no completion is reported.
        if (get_wzerror()->get_code() == WZDatabase::WZErrC_DatabaseNotLoaded) {
            get_wzerror()->clear_all();
            end(wzwarnuser(WZErrC_FileRead, WZ_HERE, "%s is not a database of this application; nothing was imported.",
                           m_importFile.c_str()),
                "");
            return;
        }
        end(replaced, "");
        return;
    }
    // The document is marked saved, but the file still holds the old data:
    // it is written (and verified) at once, then pushed, so that the import
    // survives a quit.
    int saved;
    {
        WZSetCursorQt busy(Qt::WaitCursor);
        saved = WZ_CATCH_VALUE(m_db.save(true, true, true));
    }
    end(saved, m_importFile);
}

void WZDBImportQt::open_copy()
{
    std::string target = WZDBManager::get_default_filename(wzapplication()->get_application());
    if (wz_file_exists(target))
        target = WZDBManagerQt::app_file(m_importFile);
    const int copied = WZ_CATCH_VALUE(wz_copy_file(m_importFile, target, false, true));
    end(copied, target);
}

std::ostream& operator<<(std::ostream& os, const WZDBImportQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
