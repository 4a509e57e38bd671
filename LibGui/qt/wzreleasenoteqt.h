#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <string>

class QFrame;
class QLabel;
class QTextBrowser;
class QVBoxLayout;
class WZButtonBoxQt;

// The New Features dialog: what is new in the running release, read from
// the plain-text notes file in the documentation folder and shown under a
// heading naming the application and its release. Each line of the file is
// one paragraph: a line beginning with "-" (after leading blanks) is plain,
// every other line, a blank one too, bold. The file's text is never markup:
// "<", ">" and "&" show as written.
class WZReleaseNoteQt : public WZDialogQt
{
    Q_OBJECT

public:
    // "LatestChanges.txt".
    static const std::string C_ReleaseNote;

    explicit WZReleaseNoteQt(QWidget* parent);
    ~WZReleaseNoteQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // The heading, and the notes read again from the file.
    int update_display() override;

    // Runs the dialog modally over parent; WZErrC_ok, or the value of a
    // failure to run it. The dialog deletes itself when it closes.
    static int start(QWidget* parent);

    // The notes file as the HTML page the dialog shows. A file that cannot
    // be opened gives the empty page, and nothing is reported: a release
    // without notes shows an empty area.
    static std::string render_notes(const std::string& path);

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QFrame* mainFrame;
    QVBoxLayout* verticalLayout_2;
    QLabel* releaseLabel;
    QTextBrowser* textBrowser;
    WZButtonBoxQt* buttonBox;

public slots:
    void close_pressed();
};

std::ostream& operator<<(std::ostream& os, const WZReleaseNoteQt& dialog);
