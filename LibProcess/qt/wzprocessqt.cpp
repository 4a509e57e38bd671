/*
 * Shows a run as a dialog by overriding the hooks of WZProcess for a blocking wait, a progress
 * report, a question and the end of the run. Reports drive the display: on_progress_changed
 * decides whether the window appears, and show_log adds the log text that came since the last
 * report. m_shownTotal tells how far the log field has got, so start_blocking resets it together
 * with the field. m_restored records that show_restored loaded the window's geometry, and only
 * then is the geometry stored on closing. The end of a run either closes the dialog or leaves it
 * open, with the cancel button then serving to close it.
 */
#include "LibProcess/qt/wzprocessqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDate/date/wzduration.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzselectboxqt.h"

#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

namespace {

// The log field keeps as many lines as the runner keeps log text at about
// fifty bytes a line; older lines leave the field as new ones come.
const int C_LogLines = 20000;

// A child's prompt is shown as it is: converted to rich text that shows
// every character literally, so markup or links in it do nothing.
std::string literal(const std::string& text)
{
    return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal).toUtf8().toStdString();
}

// The saved geometry is a comfort: a failure to read or write it is shown
// and the dialog goes on.
template <typename Call>
void geometry_step(Call&& call)
{
    const int done = WZ_CATCH_VALUE(call());
    if (iswzwarn(done))
        wzhandle_error(done, 2);
}

} // namespace

WZProcessQt::WZProcessQt(E_CloseType closeType, bool embedded, QWidget* parent)
    : WZProcess(parent)
    , m_form()
{
    setup_form();
    set_defaults(false);
    // set_defaults writes both of these members, so the caller's choices can be stored only after
    // it.
    m_closeType = closeType;
    m_embedded = embedded;
}

WZProcessQt::WZProcessQt(const WZProcessQt& other)
    : WZProcess(other)
    , m_form()
{
    // The copy builds widgets of its own, because the pointers in the other m_form belong to the
    // other dialog. The form has to exist before set_defaults, which reaches for the log field's
    // scroll bar.
    setup_form();
    set_defaults(false);
    *this = other;
}

WZProcessQt::~WZProcessQt() = default;

WZProcessQt& WZProcessQt::operator=(const WZProcessQt& other)
{
    if (this == &other)
        return *this;
    m_embedded = other.m_embedded;
    m_closeType = other.m_closeType;
    m_hideDialog = other.m_hideDialog;
    m_restored = other.m_restored;
    m_sliderPressed = other.m_sliderPressed;
    m_shownTotal = other.m_shownTotal;
    return *this;
}

bool WZProcessQt::operator==(const WZProcessQt& other) const
{
    return m_embedded == other.m_embedded && m_closeType == other.m_closeType && m_hideDialog == other.m_hideDialog
           && m_restored == other.m_restored && m_sliderPressed == other.m_sliderPressed
           && m_shownTotal == other.m_shownTotal;
}

void WZProcessQt::setup_form()
{
    setObjectName("WZProcessQt");
    resize(466, 388);
    setWindowIcon(QIcon(":/images/128/Command.png"));
    setWindowTitle(tr("Dialog"));

    m_form.vboxLayout = new QVBoxLayout(this);
    m_form.vboxLayout->setObjectName("vboxLayout");
    m_form.elapsedTime = new QLabel(this);
    m_form.elapsedTime->setObjectName("elapsedTime");
    m_form.elapsedTime->setTextFormat(Qt::PlainText);
    m_form.vboxLayout->addWidget(m_form.elapsedTime);
    m_form.logField = new QTextBrowser(this);
    m_form.logField->setObjectName("logField");
    m_form.logField->setFont(QFont("Courier"));
    m_form.logField->setOpenLinks(false);
    m_form.logField->document()->setMaximumBlockCount(C_LogLines);
    m_form.vboxLayout->addWidget(m_form.logField);
    m_form.inputField = new QLineEdit(this);
    m_form.inputField->setObjectName("inputField");
    m_form.vboxLayout->addWidget(m_form.inputField);
    m_form.progressBar = new QProgressBar(this);
    m_form.progressBar->setObjectName("progressBar");
    m_form.progressBar->setValue(0);
    m_form.vboxLayout->addWidget(m_form.progressBar);
    m_form.hboxLayout = new QHBoxLayout();
    m_form.hboxLayout->setObjectName("hboxLayout");
    m_form.hideButton = new QPushButton(tr("&Hide"), this);
    m_form.hideButton->setObjectName("hideButton");
    m_form.hboxLayout->addWidget(m_form.hideButton);
    m_form.spacerItem = new QSpacerItem(161, 30, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_form.hboxLayout->addItem(m_form.spacerItem);
    m_form.cancelButton = new QPushButton(tr("&Cancel"), this);
    m_form.cancelButton->setObjectName("cancelButton");
    m_form.hboxLayout->addWidget(m_form.cancelButton);
    m_form.vboxLayout->addLayout(m_form.hboxLayout);

    setTabOrder(m_form.hideButton, m_form.cancelButton);
    setTabOrder(m_form.cancelButton, m_form.logField);
    // Connects by name: the pressed signal of the child called cancelButton goes to
    // on_cancelButton_pressed. The call has to follow the setObjectName calls, and renaming only
    // the widget or only the slot loses the connection.
    QMetaObject::connectSlotsByName(this);
}

void WZProcessQt::set_defaults(bool withBase)
{
    if (withBase)
        WZProcess::set_defaults(true);
    m_embedded = false;
    m_closeType = CLOSE_ON_FINISH;
    m_hideDialog = false;
    m_restored = false;
    m_sliderPressed = false;
    m_maximiseTime = 0;
    m_shownTotal = 0;
    // Dropping the earlier connection first keeps a repeated set_defaults from connecting the slot
    // twice.
    QObject::disconnect(m_form.logField->verticalScrollBar(), nullptr, this, nullptr);
    connect(m_form.logField->verticalScrollBar(), &QScrollBar::sliderPressed, this, &WZProcessQt::sliderPressed);
    m_commandIcon = QIcon(":images/16/Command.png");
    m_alertIcon = QIcon(":images/16/Alert.png");
}

void WZProcessQt::dump(std::ostream& os, int indent) const
{
    {
        WZDump dump("WZProcessQt", os, indent);
        dump.add_entry("m_embedded", m_embedded ? "true" : "false");
        dump.add_entry("m_closeType", std::to_string(m_closeType));
        dump.add_entry("m_hideDialog", m_hideDialog ? "true" : "false");
        dump.add_entry("m_restored", m_restored ? "true" : "false");
        dump.add_entry("m_sliderPressed", m_sliderPressed ? "true" : "false");
        dump.add_entry("m_shownTotal", std::to_string(m_shownTotal));
        dump.write_heading("Base Class");
    }
    WZProcess::dump(os, indent + 1);
}

void WZProcessQt::set_hidden(bool hidden)
{
    m_hideDialog = hidden;
}

// With 5, the first report whose elapsed time is above 5 shows the window. Zero or less leaves it
// hidden, because on_progress_changed acts only on a positive m_maximiseTime.
void WZProcessQt::set_maximise_time(int seconds)
{
    m_hideDialog = true;
    m_maximiseTime = seconds;
}

QIcon WZProcessQt::get_icon() const
{
    return get_status() == FAILED ? m_alertIcon : m_commandIcon;
}

void WZProcessQt::show_restored()
{
    geometry_step([this] { return WZWindowQt::restore_geometry(*this); });
    m_restored = true;
}

void WZProcessQt::start_blocking()
{
    m_restored = false;
    m_form.logField->clear();
    m_shownTotal = 0;
    m_form.progressBar->hide();
    // Hide is not offered during a blocking wait: its slot calls done(0), which would end the
    // modal loop below while the child still runs.
    m_form.hideButton->hide();
    // A run that is already over, for instance because the program could not be started, must not
    // wait here: its end has passed and would not come again to stop the loop.
    if (get_status() != RUNNING)
        return;
    if (m_hideDialog) {
        // The event loop's wait, which the end of the run ends.
        WZProcess::start_blocking();
        return;
    }
    if (!m_embedded)
        show_restored();
    // The modal loop ends when the dialog hides itself: at the end of the
    // run (on_complete) or by Cancel.
    exec();
}

void WZProcessQt::on_progress_changed(double percent, const WZDuration& elapsed, const std::string& text)
{
    // A report at zero elapsed time is dropped whole. Its log text is not lost, since m_shownTotal
    // stays as it was and the next report picks the text up.
    if (!(elapsed > 0))
        return;
    if (m_maximiseTime > 0 && elapsed > m_maximiseTime) {
        geometry_step([this] { return WZWindowQt::restore_geometry(*this); });
        show();
        // Zero makes this a single event. m_hideDialog stays set, so the branch below does not
        // bring the window back if it is hidden later.
        m_maximiseTime = 0;
    }
    if (m_embedded) {
        m_form.hideButton->hide();
    } else if (!m_hideDialog && !isVisible()) {
        show_restored();
        show();
    }
    setWindowTitle(QString::fromStdString(wz_filename(get_command())));
    show_log(text);
    // A progress of 0 counts as none and hides the bar; 40.7 is shown as 40.
    if (percent != 0) {
        m_form.progressBar->show();
        m_form.progressBar->setValue(static_cast<int>(percent));
    } else {
        m_form.progressBar->hide();
    }
    m_form.elapsedTime->setText(tr("Elapsed Time: ") + QString::fromStdString(elapsed.to_string(true)));
}

void WZProcessQt::show_log(const std::string& text)
{
    QScrollBar* bar = m_form.logField->verticalScrollBar();
    const int position = bar->value();
    // Following stops only if the slider was pressed and the bar is away from its end. With a
    // maximum of 100, a pressed slider at 60 stays there, while at 99 the view follows again and
    // the flag is cleared. Releasing the slider does not clear it.
    const bool follow = !(position < bar->maximum() - 1 && m_sliderPressed);
    if (follow)
        m_sliderPressed = false;

    m_form.logField->hide();
    const size_t total = get_log_total();
    // With 1000 bytes kept, a total of 5000 and 4800 shown, 200 bytes are fresh and start at
    // offset 800. With 3000 shown, 2000 would be fresh, more than is kept, so the field is
    // refilled. A total below m_shownTotal wraps to a huge unsigned number and also refills it.
    const size_t fresh = total - m_shownTotal;
    if (fresh > text.size()) {
        // The front of the log has gone since the last report: show what is
        // kept.
        m_form.logField->setPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    } else if (fresh > 0) {
        // textCursor returns a copy, so inserting through it leaves the user's own cursor and
        // selection in place.
        QTextCursor cursor = m_form.logField->textCursor();
        cursor.movePosition(QTextCursor::End);
        const char* start = text.data() + (text.size() - fresh);
        cursor.insertText(QString::fromUtf8(start, static_cast<int>(fresh)));
    }
    m_shownTotal = total;

    bar->setValue(follow ? bar->maximum() : position);
    m_form.logField->show();
    // The maximum is read again now that the field is visible, because its layout may have changed
    // the range.
    if (follow)
        bar->setValue(bar->maximum());
}

int WZProcessQt::on_complete(E_ProcessStatus status)
{
    // The box depends on the text and not on the status, so a run that finished but wrote Error
    // lines shows it too.
    if (!get_error_text().empty())
        // The box shows its message as plain text.
        WZMessageBoxQt::information("Process Error", get_error_text(), this);
    emit processState();
    // A cancelled run closes the dialog even under KEEP_OPEN, while a failed one stays open
    // whatever the close type.
    if ((status == FINISHED && m_closeType != KEEP_OPEN) || status == CANCELLED) {
        close_dialog();
        return WZErrC_ok;
    }
    // Failed, or kept open: the run is over for the manager only when the
    // user closes the dialog.
    m_form.cancelButton->setText(tr("Close"));
    return WZErrC_okNotFinished;
}

void WZProcessQt::close_dialog()
{
    if (m_restored && !m_embedded)
        geometry_step([this] { return WZWindowQt::store_geometry(*this); });
    if (m_embedded)
        emit processClosed();
    else
        hide();
    m_restored = false;
}

std::string WZProcessQt::on_prompt()
{
    if (!get_prompt().empty() && get_nprompt_options() > 0) {
        std::vector<std::string> options;
        for (int i = 0; i < get_nprompt_options(); ++i)
            options.push_back(get_prompt_option(i));
        // The box sends "" when closed without a choice: the question then
        // stays up, and the child waits until the user cancels.
        auto* box = new WZSelectBoxQt("Process", literal(get_prompt()), options, false, this);
        // The answer reaches the child through prompt_result and not through the return value,
        // which is empty in every case.
        connect(box, &WZSelectBoxQt::selected, this, [this](std::string choice) {
            if (!choice.empty())
                prompt_result(choice);
        });
        const int ran = WZ_CATCH_VALUE(WZWidgetMgrQt::exec_dialog(*box));
        if (iswzwarn(ran))
            wzhandle_error(ran, 2);
    }
    return std::string();
}

void WZProcessQt::on_cancelButton_pressed()
{
    emit processState();
    if (m_restored && !m_embedded)
        geometry_step([this] { return WZWindowQt::store_geometry(*this); });
    // The same button ends a running child and closes the dialog after a failed or kept-open run.
    // In both cases cancel() emits C_ProcessFinished, which on_complete may have held back until
    // now. WZProcessMgr only moves the runner to its other list on that signal, so the members
    // used below still exist.
    const int cancelled = WZ_CATCH_VALUE(cancel());
    if (iswzwarn(cancelled))
        wzhandle_error(cancelled, 2);
    if (m_embedded)
        emit processClosed();
    else
        hide();
    m_restored = false;
}

void WZProcessQt::on_hideButton_pressed()
{
    if (m_embedded)
        return;
    // The parent is read first because setParent below clears it, and it is needed at the end to
    // get the focus back.
    QWidget* former = parentWidget();
    setModal(false);
    // A window of its own, so that hiding it minimised leaves its parent be.
    setParent(nullptr, windowFlags() | Qt::Window);
    // done(0) hides the dialog, so showMinimized has to come after it. A minimised window still
    // counts as visible, which keeps on_progress_changed from opening it again. Without a parent
    // the dialog is no longer deleted along with the former window, so its owner has to do that.
    done(0);
    showMinimized();
    if (former != nullptr)
        former->activateWindow();
}

void WZProcessQt::on_inputField_returnPressed()
{
    // The line feed completes the line for a child that reads its input by lines; an empty field
    // sends just the line feed.
    send_data(m_form.inputField->text().toUtf8().toStdString() + "\n");
    m_form.inputField->clear();
}

void WZProcessQt::sliderPressed()
{
    m_sliderPressed = true;
}
