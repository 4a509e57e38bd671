#include "LibGui/qt/wzerrorqt.h"

#include "LibComms/email/wzemail.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The buttons across a row, a stretching spacer between each two.
void spread(QHBoxLayout* row, std::initializer_list<QPushButton*> buttons)
{
    bool first = true;
    for (QPushButton* button : buttons) {
        if (!first)
            row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addWidget(button);
        first = false;
    }
}

QPushButton* push_button(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// The usual size of the dialog, which a smaller screen takes from it.
const int C_ErrorWidth = 527;
const int C_ErrorHeight = 289;

// A length in Qt's pixels that comes back whole from the screen's own
// pixels: at a scale that is not a whole number a window's size is rounded
// to the screen's pixels and back (at 0.78125, 414 is 323 and comes back as
// 413), which took the last pixel row of a text worked out to the pixel.
int kept_at_scale(int length, qreal scale)
{
    int kept = length;
    while (scale > 0 && qRound(qRound(kept * scale) / scale) < length)
        ++kept;
    return kept;
}

// The pages of the dialog: the height of the message page follows its
// width, as its message's does; the report page has a height of its own.
// A stacked widget asks every page for its height, the report page's too,
// and a layout holds a height that follows the width as the least it may
// have: the buttons of a short message went below the dialog.
class ErrorPages : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;
    bool hasHeightForWidth() const override { return currentIndex() == 0 && currentWidget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return hasHeightForWidth() ? currentWidget()->heightForWidth(width) : -1;
    }
};
} // namespace

WZErrorQt::WZErrorQt(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent)
    : WZDialogQt(parent)
    , m_form()
    , m_details(details)
    , m_exitSeverity(severity)
{
    set_restore_geom(false);
    setup_form();
    set_defaults(false);
}

WZErrorQt::~WZErrorQt() = default;

void WZErrorQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZErrorQt");
    resize(C_ErrorWidth, C_ErrorHeight);
    setWindowTitle("Dialog");
    Form& f = m_form;
    f.verticalLayout_3 = new QVBoxLayout(this);
    f.verticalLayout_3->setSpacing(0);
    f.verticalLayout_3->setContentsMargins(5, 5, 5, 5);

    f.frame = new QFrame(this);
    f.frame->setObjectName("frame");
    QFont bold;
    bold.setBold(true);
    bold.setWeight(75);
    f.frame->setFont(bold);
    f.frame->setStyleSheet("background: white;");
    f.frame->setFrameShape(QFrame::StyledPanel);
    f.frame->setFrameShadow(QFrame::Raised);
    f.horizontalLayout_4 = new QHBoxLayout(f.frame);
    f.horizontalLayout_4->setSpacing(5);
    f.horizontalLayout_4->setContentsMargins(5, 5, 5, 5);
    f.appIcon = new QLabel(f.frame);
    f.appIcon->setObjectName("appIcon");
    f.appIcon->setFixedSize(64, 64);
    f.appIcon->setAlignment(Qt::AlignCenter);
    f.horizontalLayout_4->addWidget(f.appIcon);
    f.appLabel = new QLabel("TextLabel", f.frame);
    f.appLabel->setObjectName("appLabel");
    f.appLabel->setAlignment(Qt::AlignCenter);
    f.horizontalLayout_4->addWidget(f.appLabel);
    f.verticalLayout_3->addWidget(f.frame);

    f.stack = new ErrorPages(this);
    f.stack->setObjectName("stack");
    f.verticalLayout_3->addWidget(f.stack);

    f.mainPage = new QWidget();
    f.mainPage->setObjectName("mainPage");
    f.mainPage->setStyleSheet("QWidget#mainPage\n{\n  background: white;\n}");
    f.verticalLayout_2 = new QVBoxLayout(f.mainPage);
    f.verticalLayout_2->setSpacing(5);
    f.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    f.horizontalLayout_2 = new QHBoxLayout();
    f.verticalLayout_2->addLayout(f.horizontalLayout_2);
    f.iconLabel = new QLabel(f.mainPage);
    f.iconLabel->setObjectName("iconLabel");
    f.iconLabel->setFixedSize(60, 60);
    f.horizontalLayout_2->addWidget(f.iconLabel);
    f.verticalLayout = new QVBoxLayout();
    f.horizontalLayout_2->addLayout(f.verticalLayout);
    f.errorField = new WZWrappedTextQt("TextLabel", f.mainPage);
    f.errorField->setObjectName("errorField");
    f.errorField->set_selectable(true);
    // Text from elsewhere: never markup, never a link.
    f.errorField->setTextFormat(Qt::PlainText);
    f.verticalLayout->addWidget(f.errorField);
    f.detailsField = new WZTextBrowserQt(f.mainPage);
    f.detailsField->setObjectName("detailsField");
    // The browser's own default opens external links; these details are
    // plain text and nothing in them is followed.
    f.detailsField->setOpenLinks(false);
    f.detailsField->setOpenExternalLinks(false);
    f.verticalLayout->addWidget(f.detailsField);
    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setSpacing(5);
    f.verticalLayout_2->addLayout(f.horizontalLayout);
    f.reportButton = push_button("Report", "reportButton", f.mainPage);
    f.detailsButton = push_button("Details", "detailsButton", f.mainPage);
    f.okButton = push_button("OK", "okButton", f.mainPage);
    spread(f.horizontalLayout, {f.reportButton, f.detailsButton, f.okButton});
    f.stack->addWidget(f.mainPage);

    f.reportPage = new QWidget();
    f.reportPage->setObjectName("reportPage");
    f.verticalLayout_5 = new QVBoxLayout(f.reportPage);
    f.verticalLayout_5->setSpacing(5);
    f.verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    f.verticalLayout_4 = new QVBoxLayout();
    f.verticalLayout_5->addLayout(f.verticalLayout_4);
    f.reportLabel = new QLabel(f.reportPage);
    f.reportLabel->setObjectName("reportLabel");
    f.reportLabel->setWordWrap(true);
    f.reportLabel->setText(
        "<html><head/><body><p>Please enter any extra information (such as what you were doing "
        "when the error ocurred), then press Send to send the details as an email.</p></body></html>");
    f.verticalLayout_4->addWidget(f.reportLabel);
    f.reportField = new WZTextEditQt(f.reportPage);
    f.reportField->setObjectName("reportField");
    f.reportField->setAcceptRichText(false);
    f.verticalLayout_4->addWidget(f.reportField);
    f.horizontalLayout_3 = new QHBoxLayout();
    f.verticalLayout_4->addLayout(f.horizontalLayout_3);
    f.sendButton = push_button("Send", "sendButton", f.reportPage);
    f.reportCancelButton = push_button("Cancel", "reportCancelButton", f.reportPage);
    spread(f.horizontalLayout_3, {f.sendButton, f.reportCancelButton});
    f.stack->addWidget(f.reportPage);
    f.stack->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
}

void WZErrorQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    const Form& f = m_form;
    connect(f.okButton, &QPushButton::clicked, this, &WZErrorQt::ok_pressed, Qt::UniqueConnection);
    connect(f.detailsButton, &QPushButton::clicked, this, &WZErrorQt::details_pressed, Qt::UniqueConnection);
    connect(f.sendButton, &QPushButton::clicked, this, &WZErrorQt::send_pressed, Qt::UniqueConnection);
    connect(f.reportCancelButton, &QPushButton::clicked, this, &WZErrorQt::cancel_pressed, Qt::UniqueConnection);
    if (m_details.get_severity() >= m_exitSeverity) {
        connect(f.okButton, &QPushButton::clicked, this, &WZErrorQt::end_requested, Qt::UniqueConnection);
        connect(f.sendButton, &QPushButton::clicked, this, &WZErrorQt::end_requested, Qt::UniqueConnection);
    }
    connect(f.reportButton, &QPushButton::clicked, this, &WZErrorQt::report_pressed, Qt::UniqueConnection);
    f.detailsField->hide();
    // Return answered with Report, the first button: the framed default is
    // OK, whatever has the keys but another button.
    f.okButton->setDefault(true);
}

void WZErrorQt::take_focus()
{
    m_form.okButton->setFocus(Qt::OtherFocusReason);
}

void WZErrorQt::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void WZErrorQt::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
}

void WZErrorQt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Its frame is known now.
    fit_to_screen();
}

void WZErrorQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZErrorQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

namespace {

// The end of the program that an error dialog asked for. Ending the event
// loop ends every loop running in it, a later error dialog's own among
// them: the end waits until no error dialog is shown, so that each error
// stays on the screen until the user closes it.
struct PendingEnd
{
    int shown = 0;    // error dialogs on the screen
    bool due = false; // an end was asked for
    int value = 0;    // the first asking error's value
};

PendingEnd& pending_end()
{
    static PendingEnd pending;
    return pending;
}

// Queued behind the dialog, so that the caller's chain unwinds first; run
// while another error dialog is up, it leaves the end to that one's close.
void queue_end()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            PendingEnd& pending = pending_end();
            if (!pending.due || pending.shown > 0)
                return;
            pending.due = false;
            QCoreApplication::exit(pending.value);
        },
        Qt::QueuedConnection);
}

} // namespace

int WZErrorQt::start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent)
{
    const int value = details.get_value();
    auto* dialog = new WZErrorQt(details, severity, parent);
    bool endProgram = false;
    connect(dialog, &WZErrorQt::end_requested, dialog, [&endProgram] { endProgram = true; });
    PendingEnd& pending = pending_end();
    ++pending.shown;
    {
        // Modal to itself over its window; an end of the window closes it,
        // or keeps it from showing. (The run below leaves it to this one.)
        const WZWindowHoldQt::Box held(*dialog);
        if (held.ended())
            delete dialog;
        else
            WZWidgetMgrQt::exec_dialog(*dialog);
    }
    --pending.shown;
    // The entry turns the first asking record's value into a failure status.
    if (endProgram && !pending.due) {
        pending.due = true;
        pending.value = value;
    }
    if (pending.due && pending.shown == 0)
        queue_end();
    return WZErrC_ok;
}

int WZErrorQt::update_display()
{
    const Form& f = m_form;
    f.errorField->setText(QString::fromStdString(m_details.get_details(WZErrAspectUser)));
    f.detailsField->setPlainText(QString::fromStdString("\n\nDetails: " + m_details.get_details(WZErrAspectSystem)
                                                        + "\n\nLocation: " + m_details.get_location()));
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    switch (m_details.get_severity()) {
    case WZErrSeverityError:
        setWindowTitle("Error");
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case WZErrSeverityFatal:
        setWindowTitle("Fatal Error");
        icon = QStyle::SP_MessageBoxCritical;
        break;
    default:
        setWindowTitle("Warning");
        break;
    }
    f.iconLabel->setPixmap(style()->standardIcon(icon).pixmap(f.iconLabel->minimumSize(), QIcon::Normal, QIcon::Off));
    if (const WZApplication* app = wzapplication()) {
        f.appIcon->setPixmap(QPixmap(QString::fromStdString(app->get_logo()))
                                 .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        f.appLabel->setText(QString::fromStdString(app->get_application()));
    }
    fit_to_screen();
    return WZErrC_ok;
}

std::string WZErrorQt::report_subject() const
{
    const WZApplication* app = wzapplication();
    return (app != nullptr ? app->get_release_tag() : std::string()) + " Error Report";
}

std::string WZErrorQt::report_body(const std::string& typed) const
{
    const WZApplication* app = wzapplication();
    std::string body = "Tag " + (app != nullptr ? app->get_tag() : std::string()) + " W\n";
    body += "OS: " + WZWindow::platform_name() + "\n";
    body += "-- Reported Details\n" + m_details.get_details(WZErrAspectUser);
    body += "\n-- System Details\n" + m_details.get_details(WZErrAspectSystem);
    body += "\n-- Location\n" + m_details.get_location();
    body += "\n" + m_details.get_extra() + "\n";
    if (!typed.empty())
        body += "--Information\n" + typed;
    return body;
}

void WZErrorQt::ok_pressed()
{
    dialog_done(WZErrC_ok, false);
}

void WZErrorQt::details_pressed()
{
    m_form.detailsField->setVisible(m_form.detailsField->isHidden());
    fit_to_screen();
}

void WZErrorQt::report_pressed()
{
    m_form.stack->setCurrentWidget(m_form.reportPage);
    fit_to_screen();
}

void WZErrorQt::send_pressed()
{
    const WZApplication* app = wzapplication();
    const std::string typed = m_form.reportField->get_text();
    // The desktop reports nothing back, and the report closes the dialog
    // whatever became of it.
    static_cast<void>(WZ_CATCH_VALUE(WZEmail::send(report_subject(), app != nullptr ? app->get_email() : std::string(),
                                                   report_body(typed), "", /*desktop=*/true)));
    dialog_done(WZErrC_ok, false);
}

void WZErrorQt::cancel_pressed()
{
    m_form.stack->setCurrentWidget(m_form.mainPage);
    fit_to_screen();
}

void WZErrorQt::fit_to_screen()
{
    // On a phone or tablet the window's panel gives it its place.
    if (WZWindow::is_mobile())
        return;
    const Form& f = m_form;
    const bool onMessage = f.stack->currentWidget() == f.mainPage;
    QWidget* over = parentWidget();
    const QRect room = WZScreenQt::available_geometry(over != nullptr ? *over->window() : *this);
    // The room less the window's frame, once it has one (shown).
    const QSize framed = frameGeometry().size() - size();
    const QSize most = room.isValid() ? room.size() - framed : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // In its own type and style, and the page's height asked anew.
    ensurePolished();
    f.stack->updateGeometry();
    layout()->activate();
    const QMargins margins = f.verticalLayout_3->contentsMargins();
    for (QBoxLayout* row :
         {static_cast<QBoxLayout*>(f.horizontalLayout), static_cast<QBoxLayout*>(f.horizontalLayout_3)})
        if (row->minimumSize().width() + margins.left() + margins.right() > most.width()) {
            row->setDirection(QBoxLayout::TopToBottom);
            layout()->activate();
        }
    const int wide = std::min(std::max(C_ErrorWidth, minimumSizeHint().width()), most.width());
    int high = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wide) : sizeHint().height();
    if (m_messageScrolls && onMessage)
        high = most.height() < QWIDGETSIZE_MAX ? most.height() : std::max(high, height());
    if (high > most.height()) {
        high = most.height();
        if (!m_messageScrolls && onMessage) {
            // The message scrolls down in its place; the buttons stay in view.
            m_messageScrolls = true;
            WZWrappedTextQt::scroll_in_place(*f.errorField, *f.verticalLayout, "errorScroll");
            f.stack->updateGeometry();
        }
    }
    resize(std::min(kept_at_scale(wide, devicePixelRatioF()), most.width()),
           std::min(kept_at_scale(high, devicePixelRatioF()), most.height()));
    // Opened, it stays inside the screen as it grows.
    if (isVisible() && room.isValid()) {
        const QRect frame = frameGeometry();
        const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
        const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
        move(pos() + QPoint(x - frame.left(), y - frame.top()));
    }
}
