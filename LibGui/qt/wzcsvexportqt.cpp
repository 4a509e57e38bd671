/*
 * Handles a CSV export in two separate steps: ask_file only opens the save dialog and names the
 * slot that gets the answer, and write later stores the text under a given name and reports a
 * failure itself.
 */
#include "LibGui/qt/wzcsvexportqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzslotqt.h"

int WZCsvExportQt::ask_file(QObject* receiver, QWidget* parent)
{
    const WZApplication* app = wzapplication();
    const std::string proposed = (app != nullptr ? app->get_documents_dir() : std::string()) + "/untitled.csv";
    return WZ_PASS_ON(WZFileSelectQt::get_save_file("Export CSV File", proposed, "*.csv", /*inApp=*/false,
                                                    WZSlotQt(receiver, "1confirm_export_csv( string )"), parent));
}

bool WZCsvExportQt::write(const std::string& fileName, const std::string& text)
{
    const int saved = wz_write_file(fileName, text);
    if (!iswzwarn(saved))
        return true;
    // The user sees what failed in the export's own words; the system's
    // reason goes with it.
    const std::string reason = wzsysinfo_get();
    // The failed write's error is cleared so that the new warning replaces it; the reason was
    // fetched beforehand and is appended once that warning exists.
    get_wzerror()->clear_all();
    const int value = wzwarnuser(WZErrC_FileCreate, WZ_HERE, "Could not write to %s", fileName.c_str());
    wzsysinfo_append(WZ_HERE, "%s", reason.c_str());
    wzhandle_error(value, 2);
    return false;
}
