/*
 * Shows a read-only text in a modal dialog and reports how it was closed. The constructor builds
 * the view and its buttons, start() connects the caller's slot and runs the dialog, and the button
 * slots end it through dialog_done(), whose finished_closing signal carries the result to that
 * slot.
 */
#include "LibGui/qt/wzdetailsqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QUrl>

WZDetailsQt::WZDetailsQt(const std::string& title, const std::string& text, bool okCancel, bool copyOnOk,
                         QWidget* parent)
    : WZDialogQt(parent)
    , m_copyOnOk(copyOnOk)
{
    if (objectName().isEmpty())
        setObjectName("WZDetailsQt");
    resize(543, 610);
    setWindowTitle("Dialog");
    gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    gridLayout->addWidget(mButtonBox, 0, 0);
    textField = new WZTextBrowserQt(this);
    textField->setObjectName("textField");
    gridLayout->addWidget(textField, 1, 0);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    gridLayout->addWidget(buttonBox, 2, 0);
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);

    setWindowTitle(QString::fromStdString(title));
    textField->setPlainText(QString::fromStdString(text));
    // The browser's own rule opens every link outside the program (a local
    // file, a mail with attachments); this view opens web pages only.
    textField->setOpenLinks(false);
    // With the browser's own opening switched off, a click only emits anchorClicked, and the
    // handler below decides what happens.
    textField->setOpenExternalLinks(false);
    connect(textField, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.scheme() == "http" || url.scheme() == "https")
            QDesktopServices::openUrl(url);
    });
    buttonBox->set_link(mButtonBox);
    // The Close button shares ok_pressed(), so it copies and reports just as Ok does.
    if (okCancel)
        buttonBox->add_okcancel(this, &WZDetailsQt::ok_pressed, this, &WZDetailsQt::cancel_pressed);
    else
        buttonBox->add_close(this, &WZDetailsQt::ok_pressed, "Close the dialog.", /*spacer=*/true);
}

WZDetailsQt::~WZDetailsQt() = default;

void WZDetailsQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
}

void WZDetailsQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDetailsQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

int WZDetailsQt::start(const std::string& title, const std::string& text, bool okCancel, bool copyOnOk, WZSlotQt slot,
                       QWidget* parent)
{
    auto* dialog = new WZDetailsQt(title, text, okCancel, copyOnOk, parent);
    // Connected before the dialog runs, because the signal is emitted while it closes. The slot
    // has to accept the int result.
    const int connected = WZ_PASS_ON(slot.connect(dialog, "2finished_closing( int )", Qt::AutoConnection));
    if (iswzwarn(connected)) {
        // The dialog was never shown, so nothing else would close it and it is deleted here.
        delete dialog;
        return connected;
    }
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

void WZDetailsQt::ok_pressed()
{
    if (m_copyOnOk) {
        // copy() takes only the selection, hence selectAll() first. An empty text leaves nothing
        // selected and the clipboard as it was.
        textField->selectAll();
        textField->copy();
    }
    // Comes last, so the text is copied while the dialog is still open.
    dialog_done(WZErrC_ok, false);
}

void WZDetailsQt::cancel_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}
