// The graphical application object.
//   URL calls: held until a document is loaded, then dispatched once.
//   File-open requests: reach load_file; empty ones are still handled.
#include "LibCore/values/wztagvalue.h"
#include "LibGui/qt/wzmainwindowqt.h"
#include "LibGui/qt/wzqtapp.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QFileOpenEvent>

namespace {

// Stands in for a window with a document. Each call is kept as one text, "command|argument|x,y",
// where a missing tag leaves its place empty.
class DocumentWindow : public WZMainWindowQt
{
public:
    bool is_loaded() const override { return m_loaded; }
    int url_called(const std::string& command, const std::string& argument, const WZTagValue& tags) override
    {
        m_calls.push_back(command + "|" + argument + "|" + tags.get_string("x", "") + "," + tags.get_string("y", ""));
        return WZErrC_ok;
    }
    bool m_loaded = false;
    std::vector<std::string> m_calls;
};

} // namespace

TEST(WZApplicationQtUrl, HeldBeforeALoadThenDispatchedOnce)
{
    guitest::TestAppQt& app = guitest::app();
    DocumentWindow window;
    app.add_window(&window);
    // With nothing loaded the second call replaces the first; only "cmd" is dispatched later.
    app.url_scheme(QUrl("guitest://first/a"));
    app.url_scheme(QUrl("guitest://cmd/a/b?x=1&y=2"));
    EXPECT_TRUE(window.m_calls.empty());
    window.m_loaded = true;
    // The second call must find nothing left, otherwise the same URL would run twice.
    app.handle_pending_url();
    app.handle_pending_url();
    ASSERT_EQ(window.m_calls.size(), 1u);
    // The part after the scheme is the command; the path without its leading slash, query
    // included, is the argument; the query is also split into tags, here x=1 and y=2.
    EXPECT_EQ(window.m_calls[0], "cmd|a/b?x=1&y=2|1,2");
    EXPECT_TRUE(app.get_pending_url().empty());

    // The window is loaded now, so the call goes out without handle_pending_url(). It has no y,
    // hence the trailing comma in the expected text.
    app.url_scheme(QUrl("guitest://cmd?x=1"));
    app.url_scheme(QUrl("guitest://cmd"));
    ASSERT_EQ(window.m_calls.size(), 2u) << "a call with nothing after the command is ignored";
    EXPECT_EQ(window.m_calls[1], "cmd|x=1|1,");
    // The window is local to this test and must be taken off the shared application before it is
    // destroyed. An index with no window behind it, 0 now or -1, gives null.
    app.remove_window(&window);
    EXPECT_EQ(app.get_window_no(0), nullptr);
    EXPECT_EQ(app.get_window_no(-1), nullptr);
}

TEST(WZApplicationQtUrl, FileOpenRequestsReachTheApplication)
{
    guitest::TestAppQt& app = guitest::app();
    QFileOpenEvent named(QString("/docs/a.zavozar"));
    EXPECT_TRUE(app.get_qtapp().event(&named));
    EXPECT_EQ(app.m_loaded, "/docs/a.zavozar");
    QFileOpenEvent empty(QString(""));
    // The event counts as handled although it names no file, and the path loaded before must stay
    // as it was.
    EXPECT_TRUE(app.get_qtapp().event(&empty));
    EXPECT_EQ(app.m_loaded, "/docs/a.zavozar");
}
