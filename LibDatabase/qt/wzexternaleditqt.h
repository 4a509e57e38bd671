#pragma once

#include <functional>
#include <string>

class QWidget;

// The round trip through an outside text editor that the object-spec,
// query and script editors share (their Edit button, Ctrl+E):
//  1. The editor's current text is written to a file of its own in the
//     cache folder: "<cache>/<document file name>.editSpec.<id>", created
//     anew (never through a link; a left-over regular file is removed
//     first), readable by the user alone.
//  2. The program named by the parameter "Editor" (its first value, split
//     into words with quotes grouping) runs on that file, the path being
//     its last argument, with its input closed, and the call waits for its
//     end in the event loop. Meanwhile the editor's window ignores the
//     user's Ok, Cancel, Esc, shortcuts and close box.
//  3. The file is read back without following a link (a text whose last
//     line lacks its line feed gets one) and handed to `take`.
//  4. The file is deleted on every way out.
// Any failure stops the trip where it happens, leaves the editor's text and
// changed flag as they were, and is shown to the user, whose OK never ends
// the program: "Could not create <folder>: <the cause in words>.", "Could
// not create the file %s: <the cause in words>.", "Failed write of %s:
// <the cause in words>.", "Could not execute <program>", "Could not read
// the file %s".
class WZExternalEditQt
{
public:
    // The command of the parameter "Editor"; empty when there is none.
    static std::string get_command();
    // An editor command is set: the editors offer their Edit button only
    // then (and never on a phone or tablet).
    static bool available();
    // The file the text goes through for the document at documentPath and
    // the edited item's id.
    static std::string file_path(const std::string& documentPath, int id);

    // Runs the round trip for the editor widget (its window is the one that
    // ignores the user meanwhile). take receives the text read back, only
    // while the editor still exists. Returns WZErrC_ok when take was called;
    // WZErrC_okCancel when nothing was to be done or nothing came back (no
    // command, the editor was destroyed meanwhile, the program's end cut
    // the wait short); otherwise the value of a failure already shown.
    static int edit(QWidget* editor, const std::string& documentPath, int id, const std::string& text,
                    const std::function<void(const std::string&)>& take);
};
