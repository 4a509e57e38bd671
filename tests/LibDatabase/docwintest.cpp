/*
 * Gives the tests of document windows an application object, scratch document paths, and guards
 * that keep error dialogs and question boxes from holding up a run. app() makes sure the current
 * application is a TestAppQt and puts up a new parameter store on every call. Question boxes are
 * answered from a timer, which works because a modal box runs the event loop that the timer fires
 * in.
 */
#include "tests/LibDatabase/docwintest.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "tests/common/wztest.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace docwin {

TestAppQt::TestAppQt(WZQtApp& app)
    : WZApplicationQt(0, nullptr, app, "DocWin", "Doc Win", ".zavozar", "1.0", "DW-1", "12-Dec-2026",
                      "Document windows under test", "Wazelo", "", "(c) 2026 Wazelo", "", "", "help@docwin.example",
                      "https://docwin.example/", "")
{
}

TestAppQt& app()
{
    // Other test files of this program make application objects of their
    // own: make ours again whenever the current one is not ours.
    auto* instance = dynamic_cast<TestAppQt*>(WZApplication::get_instance());
    if (instance == nullptr) {
        if (WZApplication* old = WZApplication::get_instance()) {
            WZApplication::release_instance();
            delete old;
        }
        // The cast is unchecked: the Qt application of the process must already exist and be a
        // WZQtApp.
        instance = new TestAppQt(*static_cast<WZQtApp*>(QCoreApplication::instance()));
    }
    const std::string config = wztest::temp_dir() + "/docwin.cfg";
    wztest::write_file(config, "");
    // The store is replaced even when the application object is kept, and only after its file was
    // emptied; the recent files are loaded last, with the new store in place.
    WZParam::release_instance();
    wztest::install_param("DocWin", "1.0", config);
    instance->load_recent();
    return *instance;
}

int TestWindow::update_calcs()
{
    if (m_fail)
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "The calculation failed.");
    return WZErrC_ok;
}

int load(WZDatabase& db, const std::string& path)
{
    // A load may fail by its return value or by throwing an error record; callers get a plain
    // value either way.
    try {
        return db.load(path, /*create=*/true, "", /*keepPartial=*/true, /*replayPartial=*/true, /*clean=*/false);
    } catch (WZErrDetails&) {
        return wzerrorvalue();
    }
}

std::string fresh_doc(const std::string& name)
{
    // Scratch files go by file name: every document gets a name of its own.
    static int counter = 0;
    // Only generated names count up (doc1.zavozar, doc2.zavozar); a given name is used as it
    // stands.
    const std::string stem = name.empty() ? "doc" + std::to_string(++counter) + ".zavozar" : name;
    return wztest::temp_dir() + "/" + stem;
}

QuietErrors::QuietErrors()
    : m_saved(get_wzerror()->get_errorui())
{
    get_wzerror()->set_errorui(false);
    get_wzerror()->clear_all();
}

QuietErrors::~QuietErrors()
{
    // Cleared before the dialog setting goes back, so that no error of the test is still pending
    // once dialogs are allowed again.
    get_wzerror()->clear_all();
    get_wzerror()->set_errorui(m_saved);
}

BoxAnswerer::BoxAnswerer(const std::string& label)
    : BoxAnswerer(std::vector<std::string>{label})
{
}

BoxAnswerer::BoxAnswerer(std::vector<std::string> labels)
    : m_labels(std::move(labels))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
        // Most ticks find nothing to do. Once each label has been used, a further box is left open
        // for the test itself to deal with.
        if (box == nullptr || !box->isVisible() || m_titles.size() >= m_labels.size())
            return;
        // The number of titles kept so far is the index of this box, so the label has to be picked
        // before the title is added.
        const std::string& label = m_labels[m_titles.size()];
        m_titles.push_back(box->windowTitle().toStdString());
        std::vector<std::string> buttons;
        QPushButton* chosen = nullptr;
        for (QPushButton* button : box->form().button) {
            if (button == nullptr || !button->isVisibleTo(box))
                continue;
            const std::string text = button->text().toStdString();
            buttons.push_back(text);
            // The label is compared as a prefix and the first visible match wins: "Sa" presses
            // "Save". An empty label matches the first visible button.
            if (chosen == nullptr && text.compare(0, label.size(), label) == 0)
                chosen = button;
        }
        if (!m_seen) {
            m_seen = true;
            m_title = m_titles.front();
            m_message = box->form().messageField->text().toStdString();
            m_buttons = buttons;
        }
        // All that the test wants to know was read above, before the answer closes the box.
        // Without a matching button the box is rejected, so that the run does not hang in it.
        if (chosen != nullptr)
            chosen->click();
        else
            box->reject();
    });
    m_timer.start(5);
}

BoxAnswerer::~BoxAnswerer() = default;

} // namespace docwin
