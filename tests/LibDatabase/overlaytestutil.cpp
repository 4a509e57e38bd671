/*
 * Sets up and drives document windows for tests of what opens over them. fresh_app() has to come
 * first, since the default file name is taken from the current application. A Window joins a
 * database to its manager window, run_until() turns the event loop until a condition holds, and
 * while the loop turns the timer of Answers deals with the modal dialogs that come up. Outcome and
 * Answers keep what happened in order of arrival, for the test to compare afterwards.
 */
#include "tests/LibDatabase/overlaytestutil.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace overlaytest {

namespace {

// A logo that windows showing the application's logo can draw.
const char* const C_Logo = ":/LibGui/images/128/Wazelo.png";

class OverlayAppQt : public WZApplicationQt
{
public:
    explicit OverlayAppQt(WZQtApp& app)
        : WZApplicationQt(0, nullptr, app, "WazeloMaths", "Wazelo Maths", ".zavozar", "1.0", "", "", "", "Wazelo", "",
                          "", "", C_Logo, "", "", "")
    {
    }
    // Reports success without opening anything.
    int load_file(const std::string&) override { return WZErrC_ok; }
};

} // namespace

void fresh_app()
{
    // Other test files of this program make application objects of their
    // own: make ours again whenever the current one is not ours.
    if (dynamic_cast<OverlayAppQt*>(WZApplication::get_instance()) == nullptr) {
        if (WZApplication* old = WZApplication::get_instance()) {
            WZApplication::release_instance();
            delete old;
        }
        // No pointer is kept: from here on the object is reached through the application's own
        // registration.
        new OverlayAppQt(*static_cast<WZQtApp*>(QCoreApplication::instance()));
        const std::string config = wztest::temp_dir() + "/overlays.cfg";
        wztest::write_file(config, "");
        WZParam::release_instance();
        wztest::install_param("WazeloMaths", "1.0", config);
    }
    // The parameter store is renewed only together with the application object, so on other calls
    // these two settings of an earlier test have to be emptied one by one.
    wzparam()->set_system_value(WZApplication::C_LastDBFile, "");
    wzparam()->set_system_value(WZApplication::C_LastSession, "");
    wzapplication()->load_recent();
    (void)wz_delete_file(default_file(), false); // clean-up; what it raised is cleared
    get_wzerror()->clear_all();
}

std::string default_file()
{
    return WZDBManager::get_default_filename(wzapplication()->get_application());
}

std::string Outcome::first() const
{
    return order.empty() ? "none" : order.front();
}

void Outcome::on_complete(string file)
{
    completed.push_back(file);
    // The shared list keeps the order across the three kinds of outcome, which separate counts
    // could not tell; first() reads its front.
    order.push_back("complete " + file);
}

void Outcome::on_failed()
{
    ++failed;
    order.push_back("failed");
}

void Outcome::on_cancelled()
{
    ++cancelled;
    order.push_back("cancelled");
}

Answers::Answers(std::vector<std::string> labels)
    : m_labels(std::move(labels))
    , m_timerOwner(new QObject)
{
    // The timer is a child of m_timerOwner and is deleted with it, so the captured `this` is not
    // polled after that.
    auto* timer = new QTimer(m_timerOwner.get());
    QObject::connect(timer, &QTimer::timeout, [this] { poll(); });
    timer->start(5);
}

Answers::~Answers() = default;

void Answers::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    auto* box = qobject_cast<WZMessageBoxQt*>(modal);
    // Any other dialog goes to onDialog, again on each tick for as long as it stays the active
    // one. With no handler it is a failure, and it is closed so that the test does not hang in it.
    if (box == nullptr) {
        if (onDialog) {
            onDialog(modal);
        } else {
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
            modal->close();
        }
        return;
    }
    if (!box->isVisible())
        return;
    Shown shown;
    shown.title = box->windowTitle().toStdString();
    shown.message = box->form().messageField->text().toStdString();
    // A button counts as shown only if neither it nor its direct parent was hidden. The framed one
    // is the button that has the focus and would also act as the default.
    for (QPushButton* button : box->form().button)
        if (!button->isHidden() && (button->parentWidget() == nullptr || !button->parentWidget()->isHidden())) {
            shown.buttons.push_back(button->text().toStdString());
            if (box->focusWidget() == button && (button->isDefault() || button->autoDefault()))
                shown.framed = button->text().toStdString();
        }
    // Taken before the box is added, so that the first box is number 0 both for beforePress and in
    // the list of labels.
    const size_t index = m_shown.size();
    m_shown.push_back(shown);
    if (beforePress)
        beforePress(index);
    // A key goes before a choice, and a choice before the list of labels; Key_unknown means that
    // no key is to be pressed.
    const KeyPress press = key ? key(shown) : KeyPress{Qt::Key_unknown, Qt::NoModifier};
    if (press.key != Qt::Key_unknown) {
        QApplication::setActiveWindow(box);
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused widget as a user's would, but to the box itself when the
        // focus is in no window or in another one.
        QTest::keyClick(focus != nullptr && focus->window() == box ? focus : box, press.key, press.modifiers);
        // The key is expected to close the box. One left open would be taken for a new box on the
        // next tick, so it is reported and rejected here.
        if (box->isVisible()) {
            ADD_FAILURE() << "the key answered nothing in \"" << shown.title << "\"";
            box->reject();
        }
        return;
    }
    // An empty label, also the result when the list has run out, rejects the box without a
    // failure; a label that no button carries is reported first.
    const std::string label = choose ? choose(shown) : index < m_labels.size() ? m_labels[index] : std::string();
    if (!label.empty()) {
        for (QPushButton* button : box->form().button)
            if (button->text().toStdString() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button \"" << label << "\" in \"" << shown.title << "\"";
    }
    box->reject();
}

bool run_until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // Gives up after 10000 ms. The condition is asked once more after the loop, so that a change
    // during the last wait still counts.
    while (!done() && clock.elapsed() < 10000)
        QTest::qWait(5);
    return done();
}

StartAtOnce::StartAtOnce()
{
    // The delay is set on the class and not on one load, so it applies to other loads too until
    // the destructor sets it again.
    WZDBLoadQt::set_start_delay(0);
}

StartAtOnce::~StartAtOnce()
{
    WZDBLoadQt::set_start_delay(-1);
}

// The window works on db, so db has to be made before it and to outlive it.
Window::Window(const std::string& type)
    : db(type)
    , window(new WZDBManagerQt(db))
{
    window->resize(600, 400);
    window->show();
}

Window::~Window()
{
    // The unload goes through the window and so has to come before the reset.
    window->do_unload();
    // Overlays still over the window go with it.
    window.reset();
    // Objects given to deleteLater() normally wait for the event loop; sending these events now
    // deletes them here and not in the middle of a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void make_document(const std::string& path, const std::vector<std::string>& notes)
{
    WZDatabase db("T");
    // A failed ASSERT leaves only this function: the caller runs on, without a finished document.
    ASSERT_EQ(WZErrC_ok, db.create(path, true));
    for (const std::string& text : notes)
        dbtest::add_note(db, text, "Add note");
    ASSERT_EQ(WZErrC_ok, db.save(false, false, true));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

void make_zeroed_document(const std::string& path)
{
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        dbtest::add_note(db, "x0", "Add note");
        dbtest::add_note(db, "x1", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        // Added after the save, and the database then goes out of scope without another save or an
        // unload.
        dbtest::add_note(db, "x2", "Add note");
    } // killed
    const std::string saved = wztest::read_file(path);
    // The last note record in the file is the one to be overwritten.
    const size_t record = saved.rfind("@O:\n{WZDBNote");
    ASSERT_NE(std::string::npos, record);
    // The run of zeros covers the record from its '@' through the closing "}\n"; find gives the
    // place of the '}', and 2 takes in both characters.
    const std::string zeros(saved.find("}\n", record) + 2 - record, '\0');
    // Opened without O_TRUNC and written in place, so the file keeps its length and every byte
    // outside the record.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(zeros.size()), ::pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(record)));
    ::close(fd);
}

std::vector<std::string> notes_of(const WZDatabase& db)
{
    // The texts come in index order; objects that are not notes fail the cast and are passed over.
    std::vector<std::string> texts;
    for (int i = 0; i < db.get_nobjects(); ++i)
        if (const auto* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(i)))
            texts.push_back(note->get_text());
    return texts;
}

} // namespace overlaytest
