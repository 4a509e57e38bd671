/*
 * Invites the user to write to support and decides when that invitation comes up by itself. The
 * schedule lives in one system value that holds a day as text: check reads it, writes the next day
 * through store_next and only then calls start, which runs the dialog. date_text and
 * read_date_text must agree on the text form, because what one writes the other reads at a later
 * check. Inside the dialog, set_icon fits the logo to its label on show and on resize, and both
 * the Email and Close actions end in dialog_done.
 */
#include "LibGui/qt/wzfeedbackqt.h"

#include "LibComms/email/wzemail.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzqtutils.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

// The schedule is found by this key alone. Under another key, check would find no day and begin
// again with the five-day wait.
const std::string WZFeedbackQt::C_FeedbackParam = "FeedbackDate";

namespace {

// Makes a new item per call because the layout it is added to takes ownership, so one item cannot
// serve twice. A pair around a widget keeps it centred.
QSpacerItem* horizontal_spacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* vertical_spacer()
{
    // The height hint of 0 lets the gap vanish when the dialog is short, and Expanding lets it
    // grow when there is room.
    return new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Stores the day of the date expression (e.g. "Now +5 Days") as the next
// invitation day.
void store_next(const char* expression)
{
    // Only the day survives storing, not the time. At 15:00 on 10 March 2024, "Now +5 Days" is
    // stored as "15-Mar-2024" and reads back as 00:00 on the 15th, so the invitation is due from
    // the start of that day. A date that is not ok becomes empty text, which the next check treats
    // as no day at all.
    const WZDate next = WZDateUtils::read_date(expression, nullptr, nullptr);
    // A value that cannot be stored leaves the old one: the worst outcome is
    // an invitation that comes again at the next check.
    (void)WZ_CATCH_VALUE(wzparam()->set_system_value(WZFeedbackQt::C_FeedbackParam, WZFeedbackQt::date_text(next)));
}

} // namespace

WZFeedbackQt::WZFeedbackQt(QWidget* parent)
    : WZDialogQt(parent)
{
    start_form("WZFeedbackQt", 344, 352, "Feedback");
    verticalLayout_4 = tight_column(this, "verticalLayout_4");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout_4->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    // A style sheet without a selector also reaches the child widgets, so the labels, the inner
    // frame and the Email button take the white background too.
    mainFrame->setStyleSheet("background: white;");
    verticalLayout_3 = new QVBoxLayout(mainFrame);
    verticalLayout_3->setObjectName("verticalLayout_3");
    verticalLayout_3->setSpacing(3);
    verticalLayout_3->setContentsMargins(3, 3, 3, 3);
    iconLayout = new QHBoxLayout();
    iconLayout->setObjectName("iconLayout");
    iconLayout->addItem(horizontal_spacer());
    appIcon = new QLabel(mainFrame);
    appIcon->setObjectName("appIcon");
    appIcon->setMinimumSize(100, 100);
    // The room decides the label's size, not the logo it shows: the logo
    // is scaled to the label, and a label sized by its logo would never
    // grow or shrink with the dialog.
    appIcon->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    appIcon->setAlignment(Qt::AlignCenter);
    appIcon->setMargin(2);
    // The stretch of 1, here and where iconLayout is added, gives spare room to the label rather
    // than to the spacers, which have stretch 0. A larger dialog therefore enlarges the logo and
    // not the gaps.
    iconLayout->addWidget(appIcon, 1);
    iconLayout->addItem(horizontal_spacer());
    verticalLayout_3->addLayout(iconLayout, 1);
    verticalLayout_3->addItem(vertical_spacer());
    feedbackLabel = new QLabel("We would love your feedback...", mainFrame);
    feedbackLabel->setObjectName("feedbackLabel");
    QFont font;
    font.setPointSize(22);
    font.setItalic(true);
    feedbackLabel->setFont(font);
    feedbackLabel->setAlignment(Qt::AlignCenter);
    feedbackLabel->setWordWrap(true);
    verticalLayout_3->addWidget(feedbackLabel);
    verticalLayout_3->addItem(vertical_spacer());
    emailFrame = raised_panel(new QFrame(mainFrame), "emailFrame");
    verticalLayout = new QVBoxLayout(emailFrame);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(5, 5, 5, 5);
    emailLabel = new QLabel("If you need support, want to report a bug, or have a feature request/suggestion, "
                            "please email us.",
                            emailFrame);
    emailLabel->setObjectName("emailLabel");
    emailLabel->setAlignment(Qt::AlignCenter);
    emailLabel->setWordWrap(true);
    verticalLayout->addWidget(emailLabel);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->addItem(horizontal_spacer());
    emailButton = new QPushButton("Email", emailFrame);
    emailButton->setObjectName("emailButton");
    emailButton->setMinimumWidth(120);
    horizontalLayout->addWidget(emailButton);
    horizontalLayout->addItem(horizontal_spacer());
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout_3->addWidget(emailFrame);
    verticalLayout_4->addWidget(mainFrame, 1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout_4->addWidget(buttonBox);
    set_defaults(false);
}

WZFeedbackQt::~WZFeedbackQt() = default;

void WZFeedbackQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    // The logo goes in at its own size here; set_icon replaces it with a scaled one once the
    // dialog is shown.
    appIcon->setPixmap(QPixmap(QString::fromStdString(wzapplication()->get_logo())));
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZFeedbackQt::close_pressed, "Close this dialog.", /*spacer=*/true);
    // UniqueConnection keeps a repeated set_defaults from opening two messages on one click.
    connect(emailButton, &QPushButton::clicked, this, &WZFeedbackQt::email_pressed, Qt::UniqueConnection);
}

void WZFeedbackQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZFeedbackQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZFeedbackQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

int WZFeedbackQt::start(QWidget* parent)
{
    auto* dialog = new WZFeedbackQt(parent);
    // The dialog deletes itself on closing, so the pointer must not be used after this call.
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

int WZFeedbackQt::check(QWidget* parent, bool firstOnly)
{
    WZDate due;
    // This test comes before firstOnly is looked at, so a firstOnly call still starts the five-day
    // wait when no readable day is stored.
    if (!read_date_text(wzparam()->get_system_value(C_FeedbackParam), due)) {
        store_next("Now +5 Days");
        return WZErrC_ok;
    }
    if (firstOnly || !(due < WZDateUtils::now()))
        return WZErrC_ok;
    // The eight months count from now and not from the day that was due, so a long time without a
    // check leads to one invitation, not a series of them.
    store_next("Now +8 Months");
    return WZ_PASS_ON(start(parent));
}

std::string WZFeedbackQt::date_text(const WZDate& date)
{
    if (!date.is_ok())
        return std::string();
    return QLocale::c().toString(WZQtUtils::to_qdate(date), "dd-MMM-yyyy").toStdString();
}

bool WZFeedbackQt::read_date_text(const std::string& text, WZDate& date)
{
    // The pattern has a single "d" where date_text writes "dd", so both "5-Mar-2024" and
    // "05-Mar-2024" are read. Spaces around the text are dropped first.
    const QDate day = QLocale::c().toDate(QString::fromStdString(text).trimmed(), "d-MMM-yyyy");
    if (!day.isValid())
        return false;
    date = WZQtUtils::from_qdate(day);
    return true;
}

void WZFeedbackQt::email_pressed()
{
    const WZApplication* app = wzapplication();
    // The desktop's mail program reports nothing back; the user sees the
    // new message or not.
    (void)WZ_CATCH_VALUE(WZEmail::send(app->get_application() + " Feedback", app->get_email(), /*body=*/"", /*from=*/"",
                                       /*desktop=*/true));
    // Reached even when sending failed, since the value above is dropped.
    dialog_done(0, false);
}

void WZFeedbackQt::close_pressed()
{
    dialog_done(0, false);
}

void WZFeedbackQt::resizeEvent(QResizeEvent* event)
{
    WZDialogQt::resizeEvent(event);
    set_icon();
}

void WZFeedbackQt::showEvent(QShowEvent* event)
{
    WZDialogQt::showEvent(event);
    set_icon();
}

void WZFeedbackQt::set_icon()
{
    // The smaller side keeps the logo inside the label: a label of 180 by 120 gives 120, and one
    // of 400 by 300 gives 300, cut to 256.
    const int side = std::clamp(std::min(appIcon->width(), appIcon->height()), C_MinLogo, C_MaxLogo);
    // Loaded afresh each time instead of rescaling the label's pixmap, which would lose detail
    // with each change of size.
    const QPixmap logo(QString::fromStdString(wzapplication()->get_logo()));
    appIcon->setPixmap(logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
