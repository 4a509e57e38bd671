#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <string>

class QGridLayout;
class WZButtonBoxQt;
class WZTextBrowserQt;

// A long read-only text under a title, with one Close button or an Ok and
// Cancel pair. The text (a log, what a merge did) holds texts of documents
// and is shown as plain text; a link in the view opens only when it is a
// web page (http or https). With copyOnOk, Ok or Close (by click or Escape) first puts
// the whole text on the clipboard; Cancel and the window's close control
// never do. The result reaches the caller's slot through
// finished_closing(int): WZErrC_ok for Ok and Close, WZErrC_okCancel for
// Cancel.
class WZDetailsQt : public WZDialogQt
{
    Q_OBJECT

public:
    WZDetailsQt(const std::string& title, const std::string& text, bool okCancel, bool copyOnOk, QWidget* parent);
    ~WZDetailsQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Runs the dialog modally; a failing connection or run is passed on.
    static int start(const std::string& title, const std::string& text, bool okCancel, bool copyOnOk, WZSlotQt slot,
                     QWidget* parent);

    QGridLayout* gridLayout;
    WZButtonBoxQt* buttonBox;
    WZTextBrowserQt* textField;
    WZButtonBoxQt* mButtonBox;

public slots:
    void ok_pressed();
    void cancel_pressed();

private:
    bool m_copyOnOk;
};
