#pragma once

#include <string>

class QObject;
class QWidget;

// The last step of the widgets' CSV exports (the list and tree widget, the
// table widget): the text replaces the chosen file through the durable
// write, so a full disk or a failed close never leaves a cut file. A
// failure is shown to the user as "Could not write to <file>"
// (WZErrC_FileCreate, the system's reason attached) and ends there, as the
// exports finish in slots with nobody to pass a value on to.
class WZCsvExportQt
{
public:
    // Asks through the platform's save dialog ("Export CSV File", "*.csv",
    // over parent) for the file, proposing "untitled.csv" in the documents
    // folder; the chosen name reaches the receiver's slot
    // "confirm_export_csv( string )", and a cancel calls nothing.
    static int ask_file(QObject* receiver, QWidget* parent);
    // True when the file holds the text.
    static bool write(const std::string& fileName, const std::string& text);
};
