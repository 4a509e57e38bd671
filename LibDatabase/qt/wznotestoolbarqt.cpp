/*
 * Shows one note of a database at a time in an edit field, with buttons to step, finish, send and
 * delete. The bar keeps no copy of the notes, only a database pointer and the index of the current
 * note, and it does nothing useful until initialise has set that pointer. Typing goes straight
 * into the note; the buttons change the index or the notes, redraw through update_display and then
 * signal the host. Redrawing skips the field while it has the focus, so the handlers move the
 * focus to a button first.
 */
#include "LibDatabase/qt/wznotestoolbarqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzurlcheck.h"
#include "LibDatabase/qt/wzbarframeqt.h"
#include "LibDatabase/qt/wznoteentryqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzselectboxqt.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Placeholder in a note-link template that url_selected replaces with the encoded note text.
const std::string C_NoteMarker = "$<Note>";

QPushButton* icon_button(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setMaximumSize(40, 40);
    button->setIcon(QIcon(icon));
    return button;
}

} // namespace

WZNotesToolbarQt::WZNotesToolbarQt(QWidget* parent)
    : WZWidgetQt(parent)
    , m_db(nullptr)
    , m_current(0)
{
    build_form();
    set_defaults(false);
}

WZNotesToolbarQt::~WZNotesToolbarQt() = default;

void WZNotesToolbarQt::build_form()
{
    const WZBarFrameQt frame(*this, "WZNotesToolbarQt", 486, 34, 0, 0);
    verticalLayout = frame.verticalLayout;
    mainFrame = frame.mainFrame;
    horizontalLayout = frame.horizontalLayout;
    noteField = new WZLineEditQt(mainFrame);
    noteField->setObjectName("noteField");
    horizontalLayout->addWidget(noteField);
    downButton = icon_button(mainFrame, "downButton", ":/LibGui/images/32/Down.png");
    upButton = icon_button(mainFrame, "upButton", ":/LibGui/images/32/Up.png");
    doneButton = icon_button(mainFrame, "doneButton", ":/LibGui/images/32/Tick.png");
    urlButton = icon_button(mainFrame, "urlButton", ":/LibGui/images/32/SendURL.png");
    deleteButton = icon_button(mainFrame, "deleteButton", ":/LibGui/images/32/Delete.png");
    deleteButton->setMinimumSize(0, 0);
    // This order is the order on screen, from left to right after the field.
    for (QPushButton* button : {downButton, upButton, doneButton, urlButton, deleteButton})
        horizontalLayout->addWidget(button);
}

void WZNotesToolbarQt::set_defaults(bool withBase)
{
    if (withBase)
        WZWidgetQt::set_defaults(true);
    // textChanged, unlike textEdited, also fires when the program changes the text, not just when
    // the user types.
    connect(noteField, &QLineEdit::textChanged, this, &WZNotesToolbarQt::note_changed);
    connect(noteField, &WZLineEditQt::focused, this, &WZNotesToolbarQt::note_focused);
    connect(upButton, &QPushButton::clicked, this, &WZNotesToolbarQt::up_pressed);
    connect(downButton, &QPushButton::clicked, this, &WZNotesToolbarQt::down_pressed);
    connect(doneButton, &QPushButton::clicked, this, &WZNotesToolbarQt::done_pressed);
    connect(deleteButton, &QPushButton::clicked, this, &WZNotesToolbarQt::delete_pressed);
    connect(urlButton, &QPushButton::clicked, this, &WZNotesToolbarQt::url_pressed);
}

void WZNotesToolbarQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotesToolbarQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZNotesToolbarQt& bar)
{
    bar.dump(os, 0);
    return os;
}

// Neither redraws the bar nor sets the current index; the caller does that through go_note or
// update_display.
int WZNotesToolbarQt::initialise(WZDatabase& db)
{
    m_db = &db;
    // From the last note down, so the indexes still to visit stay valid.
    for (int n = db.get_nnotes() - 1; n >= 0; --n) {
        const WZDBNote* note = db.get_note_no(n);
        if (note != nullptr && wz_clean_string(note->get_text(), true, true, true, true).empty())
            (void)db.delete_note(note->get_id());
    }
    return WZErrC_ok;
}

int WZNotesToolbarQt::go_note(int n)
{
    // The focus has to leave the field before update_display, which would otherwise keep the
    // previous note's text on show.
    doneButton->setFocus();
    if (m_db == nullptr || n < 0 || n >= m_db->get_nnotes())
        return WZErrC_ok;
    m_current = n;
    WZ_RETURN_ON_WARN(update_display());
    return WZErrC_ok;
}

std::string WZNotesToolbarQt::get_current() const
{
    const WZDBNote* note = m_db != nullptr ? m_db->get_note_no(m_current) : nullptr;
    return note != nullptr ? note->get_text() : C_WZEmptyString;
}

// Brings the bar in line with the database: hidden without notes, otherwise showing the current
// note and just the buttons that apply.
int WZNotesToolbarQt::update_display()
{
    if (m_db == nullptr || m_db->get_nnotes() == 0) {
        hide();
        return WZErrC_ok;
    }
    show();
    const int count = m_db->get_nnotes();
    // Notes may have gone since the last call: with index 2 and two notes left, the index becomes
    // 1.
    if (m_current >= count)
        m_current = count - 1;
    // A field with the focus is left alone, so that a refresh does not overwrite what the user is
    // typing.
    if (!noteField->hasFocus())
        noteField->set_text(get_current(), true);
    // With three notes, index 1 shows both arrows, index 0 only down and index 2 only up; a single
    // note shows neither.
    upButton->setVisible(m_current > 0);
    downButton->setVisible(m_current < count - 1);
    // Sending needs at least one note-link template in the database.
    urlButton->setVisible(!m_db->get_noteurls().empty());
    return WZErrC_ok;
}

// Stores the field's text in the current note at every change, so there is no separate save step.
void WZNotesToolbarQt::note_changed(const QString& text)
{
    if (m_db == nullptr)
        return;
    // The outer max matters when there are no notes: the inner min then gives -1, which is raised
    // to 0.
    m_current = std::max(0, std::min(m_current, m_db->get_nnotes() - 1));
    if (WZDBNote* note = m_db->get_note_no(m_current))
        note->set_text(text.toUtf8().toStdString());
}

void WZNotesToolbarQt::note_focused()
{
    copy_note();
}

// Replaces the clipboard with the whole note, not just a selected part; entering the field is
// enough to trigger it.
void WZNotesToolbarQt::copy_note()
{
    noteField->selectAll();
    QApplication::clipboard()->setText(noteField->text());
}

void WZNotesToolbarQt::enter_pressed()
{
    copy_note();
    doneButton->setFocus();
    const int ret = wz_pass_on(__FILE__, __LINE__, [&] { return update_display(); });
    // The host is told to refresh only if the bar's own redraw gave a handled severity below 2.
    if (wzhandle_error(ret, 2) < 2)
        emit do_update_display();
}

void WZNotesToolbarQt::up_pressed()
{
    if (m_db == nullptr || m_current <= 0)
        return;
    doneButton->setFocus();
    --m_current;
    update_display();
    emit do_update_display();
}

void WZNotesToolbarQt::down_pressed()
{
    if (m_db == nullptr || m_current >= m_db->get_nnotes() - 1)
        return;
    doneButton->setFocus();
    ++m_current;
    update_display();
    emit do_update_display();
}

void WZNotesToolbarQt::done_pressed()
{
    const WZDBNote* note = m_db != nullptr ? m_db->get_note_no(m_current) : nullptr;
    if (note == nullptr)
        return;
    // The id is kept rather than the note or its index, because the signal identifies the note by
    // its object id.
    const int id = note->get_id();
    copy_note();
    doneButton->setFocus();
    update_display();
    emit do_go_note(id);
    emit do_update_display();
}

// Deletes the current note and makes the one before it current. At index 2 of four notes, index 1
// is shown next; at index 0 the index stays, so the note that followed moves into view. When the
// last remaining note goes, update_display hides the bar.
void WZNotesToolbarQt::delete_current()
{
    const WZDBNote* note = m_db != nullptr ? m_db->get_note_no(m_current) : nullptr;
    if (note == nullptr)
        return;
    (void)m_db->delete_note(note->get_id());
    if (m_current > 0)
        --m_current;
    update_display();
    emit do_update_display();
}

void WZNotesToolbarQt::delete_pressed()
{
    if (m_db == nullptr || m_db->get_note_no(m_current) == nullptr)
        return;
    // Without this move a focused field would keep the deleted note's text, and further typing
    // would go into a neighbouring note.
    deleteButton->setFocus();
    delete_current();
}

void WZNotesToolbarQt::add_note(QWidget* parent)
{
    // The leading 1 is Qt's code for a slot, and the signature must match the declaration of
    // add_completed as text, including the alias "string". The slot can run several times before
    // start returns, once for each note handed over.
    const int ret = WZNoteEntryQt::start(C_WZEmptyString, "Enter the note details", parent, "1add_completed(string)",
                                         this);
    wzhandle_error(ret, 2);
}

// Receives each text from the note dialog. An empty one adds no note, but the bar is still redrawn
// and the host told.
void WZNotesToolbarQt::add_completed(string text)
{
    if (m_db != nullptr && !text.empty()) {
        (void)m_db->add_note(text);
        // Makes the note at the end of the list current, where the new one is expected.
        m_current = m_db->get_nnotes() - 1;
    }
    const int ret = wz_pass_on(__FILE__, __LINE__, [&] { return update_display(); });
    if (wzhandle_error(ret, 2) < 2)
        emit do_update_display();
}

void WZNotesToolbarQt::url_pressed()
{
    if (m_db == nullptr || m_db->get_note_no(m_current) == nullptr)
        return;
    const std::vector<std::string> urls = m_db->get_noteurls();
    // A single template is used without asking; several open a selection box whose choice goes to
    // the same slot, and none does nothing.
    if (urls.size() == 1) {
        url_selected(urls.front());
    } else if (urls.size() > 1) {
        const int ret = WZSelectBoxQt::start(this, &WZNotesToolbarQt::url_selected, "Select URL", "Select URL", urls,
                                             false, this);
        wzhandle_error(ret, 2);
    }
}

void WZNotesToolbarQt::url_selected(string url)
{
    const std::string note = get_current();
    if (m_db == nullptr || m_db->get_note_no(m_current) == nullptr)
        return;
    // The note is data, not part of the address: every character but the
    // unreserved ones is percent-encoded (UTF-8) before it goes in.
    const std::string encoded = QUrl::toPercentEncoding(QString::fromStdString(note)).toStdString();
    // With the template "q=$<Note>" and the note "a b&c", the result is "q=a%20b%26c", so the
    // ampersand cannot start a new query parameter.
    const std::string address = wz_replace_substr(url, C_NoteMarker, encoded, false);
    // Copied before the checks below, so the text is on the clipboard even if sending fails.
    copy_note();
    doneButton->setFocus();
    if (address.empty()) {
        wzlog(wzlocation(__FILE__, __LINE__), "The note was not sent: the chosen note link is empty.");
        return;
    }
    const QUrl target(QString::fromStdString(address), QUrl::TolerantMode);
    // An empty result means the address is accepted; otherwise it holds the reason, which goes to
    // the log. The check is made on the same QUrl that is opened.
    const std::string refused = WZUrlCheck::refusal(target, false);
    if (!refused.empty()) {
        wzlog(wzlocation(__FILE__, __LINE__), "The note was not sent: \"%s\": %s", address.c_str(), refused.c_str());
        return;
    }
    // Success means that the desktop took the address, not that the page has loaded. Each failure
    // returns before the deletion below, so the note is kept.
    if (!QDesktopServices::openUrl(target)) {
        wzlog(wzlocation(__FILE__, __LINE__), "The note was not sent: the desktop did not open \"%s\".",
              address.c_str());
        return;
    }
    // Sending uses the note up; Undo of "Delete note" brings it back.
    delete_current();
}
