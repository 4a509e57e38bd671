// The database manager: autosave, the default file and the file a window opens.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// The application's identity for a test: "maths" with ".zavozar".
class MathsIdentity : public ::testing::Test
{
protected:
    // Swaps the process-wide application for one whose name and extension the tests can predict.
    // The current instance and the Qt application name are remembered first, because both are
    // replaced here and TearDown has to put them back.
    void SetUp() override
    {
        m_saved = WZApplication::get_instance();
        m_savedName = QCoreApplication::applicationName();
        WZApplication::release_instance();
        m_app.reset(new WZApplication(0, nullptr, "maths", "Maths", ".zavozar", "", "", "", "", "", "", "", "", "", "",
                                      "", ""));
    }
    // Undoes SetUp in an order that matters: the test's application is destroyed first, and only
    // then is the saved one registered again, so the saved instance is the one left in place for
    // later tests.
    void TearDown() override
    {
        // The loader is static state of WZDBManager, so one installed by a test would otherwise
        // outlive it and decide the file chosen in the next.
        WZDBManager::set_recent_loader(nullptr);
        m_app.reset();
        WZApplication::register_instance(m_saved, false);
        QCoreApplication::setApplicationName(m_savedName);
    }
    std::unique_ptr<WZApplication> m_app;
    WZApplication* m_saved = nullptr;
    QString m_savedName;
};

// Reports a warning yet leaves one usable entry in the recent list, so a test can tell whether the
// entries are used in spite of the returned code.
int failing_loader(std::vector<std::string>& session, std::vector<std::string>& recent)
{
    session.clear();
    recent = {"/docs/recent.zavozar"};
    return wzwarning(WZErrC_FileRead, "here", "The recent-file list could not be read.");
}

// The same warning with both lists empty, which leaves only the given name or the default to
// choose from.
int failing_empty_loader(std::vector<std::string>& session, std::vector<std::string>& recent)
{
    session.clear();
    recent.clear();
    return wzwarning(WZErrC_FileRead, "here", "The recent-file list could not be read.");
}

} // namespace

TEST_F(MathsIdentity, DefaultFileNames)
{
    const std::string data = wzapplication()->get_data_dir();
    // A name without an extension gains the application's own, so "maths" becomes maths.zavozar
    // while notes.txt is kept. A relative name is placed in the data directory, an absolute one
    // stays where it is, and an empty one falls back to the application's name.
    const struct
    {
        const char* name;
        std::string expected;
    } cases[] = {
        {"", data + "/maths.zavozar"},      {"maths", data + "/maths.zavozar"}, {"notes.txt", data + "/notes.txt"},
        {"/abs/file", "/abs/file.zavozar"}, {"/abs/file.db", "/abs/file.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZDBManager::get_default_filename(c.name), c.expected) << c.name;
    }
    EXPECT_TRUE(wz_file_exists(data));
}

// A loader receives only the two output lists, so each case passes its data to listed_loader
// through these globals.
std::vector<std::string> g_session;
std::vector<std::string> g_recent;

int listed_loader(std::vector<std::string>& session, std::vector<std::string>& recent)
{
    session = g_session;
    recent = g_recent;
    return WZErrC_ok;
}

TEST_F(MathsIdentity, FileToOpen)
{
    const std::string data = wzapplication()->get_data_dir();
    // With no settings file the recent lists read as empty.
    std::string name;
    // The name is both input and output: empty on entry, it asks for a choice, and the result is
    // true only when that choice is the default file.
    EXPECT_TRUE(WZDBManager::get_filename(name, "maths", false));
    EXPECT_EQ(name, data + "/maths.zavozar");

    WZDBManager::set_recent_loader(&listed_loader);
    // The cases fix the order of preference: given name, session file, first recent file, default.
    // The paths under /docs are never created, so a choice does not depend on the file existing.
    const struct
    {
        const char* name;
        std::vector<std::string> session;
        std::vector<std::string> recent;
        std::string given;
        bool isDefault;
        std::string chosen;
    } cases[] = {
        {"nothing known gives the default", {}, {}, "", true, data + "/maths.zavozar"},
        {"the first recent file, even missing",
         {},
         {"/docs/missing.zavozar", "/docs/other.zavozar"},
         "",
         false,
         "/docs/missing.zavozar"},
        {"the session's file before the recent list",
         {"/docs/session.zavozar"},
         {"/docs/recent.zavozar"},
         "",
         false,
         "/docs/session.zavozar"},
        {"a given name before the session's", {"/docs/session.zavozar"}, {}, "/given.zavozar", false, "/given.zavozar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_session = c.session;
        g_recent = c.recent;
        // Must be set again for each case, since the previous call left its chosen path here and
        // that would count as a given name.
        name = c.given;
        EXPECT_EQ(WZDBManager::get_filename(name, "maths", false), c.isDefault);
        EXPECT_EQ(name, c.chosen);
    }
}

TEST_F(MathsIdentity, RecentListThatFailsToLoadStillChoosesAFile)
{
    const std::string data = wzapplication()->get_data_dir();
    const struct
    {
        const char* name;
        WZDBManager::RecentLoader loader;
        std::string given;
        bool isDefault;
        std::string chosen;
    } cases[] = {
        {"a partly read list still gives its file", &failing_loader, "", false, "/docs/recent.zavozar"},
        {"an empty list gives the default", &failing_empty_loader, "", true, data + "/maths.zavozar"},
        {"a given name wins", &failing_empty_loader, "/given.zavozar", false, "/given.zavozar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBManager::set_recent_loader(c.loader);
        std::string name = c.given;
        // The return value tells only whether the default was chosen; the loader's failure shows
        // up separately in the error text.
        EXPECT_EQ(WZDBManager::get_filename(name, "maths", false), c.isDefault) << c.given;
        EXPECT_EQ(name, c.chosen);
        // The warning is left for the caller to show.
        EXPECT_NE(dbtest::take_error_text().find("recent-file list"), std::string::npos);
    }
}

TEST(WZDBManager, AutosaveOnlyWhenAskedAndNeeded)
{
    wztest::TestClock clock;
    WZDatabase unloaded;
    WZDBManager idle(unloaded);
    // A database with nothing loaded has nothing to save, and that counts as success.
    EXPECT_EQ(idle.do_autosave(false), WZErrC_ok);

    dbtest::Doc doc;
    WZDBManager manager(doc.db);
    EXPECT_EQ(manager.get_dbname(), doc.path);
    EXPECT_FALSE(manager.has_cloud());
    const std::string saved = wztest::read_file(doc.path);
    EXPECT_EQ(manager.do_autosave(false), WZErrC_ok); // nothing changed
    EXPECT_EQ(wztest::read_file(doc.path), saved);

    dbtest::add_note(doc.db, "a", "Add note");
    EXPECT_TRUE(manager.needs_push());
    // With autosave off, the pending note must stay in memory only, so the file still equals the
    // copy read before the edit.
    doc.db.set_autosave(false);
    get_wzerror()->clear_all(); // no settings file to keep the value in
    EXPECT_EQ(manager.do_autosave(false), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(doc.path), saved);

    doc.db.set_autosave(true);
    get_wzerror()->clear_all();
    // Moves time past the document's earlier write time. The final save below leaves that time
    // alone, so the ordinary save after it can stamp a strictly later one.
    clock.advance(30);
    EXPECT_EQ(manager.do_autosave(true), WZErrC_ok); // final: no new write time
    EXPECT_FALSE(doc.db.needs_save());
    EXPECT_NE(wztest::read_file(doc.path).find("!t!a"), std::string::npos);
    const WZDate written = doc.db.get_last_write();
    // A fresh change is needed here, because the final save left nothing to write and an unchanged
    // document is not saved again.
    dbtest::add_note(doc.db, "b", "Add note");
    EXPECT_EQ(manager.do_autosave(false), WZErrC_ok); // ordinary: stamps the write time
    EXPECT_GT(doc.db.get_last_write(), written);
    EXPECT_FALSE(manager.needs_push());

    // Pausing through the manager must also reach the database's own background flag, so both are
    // checked.
    manager.pause_periodic_update(true);
    EXPECT_TRUE(manager.get_pause_update());
    EXPECT_TRUE(doc.db.get_pause_background());
}

TEST_F(MathsIdentity, PasteBufferDoesNothing)
{
    WZDatabase db;
    WZDBManager manager(db);
    // The default buffer name is built from the application name, here "maths" followed by
    // "Buffer".
    EXPECT_EQ(manager.default_paste_buffer(), "mathsBuffer");
    EXPECT_FALSE(manager.paste_buffer_available("x"));
    // Export and import both report success although no buffer is available, so callers cannot
    // take an ok result as proof that data moved.
    EXPECT_EQ(manager.export_paste_buffer("x"), WZErrC_ok);
    EXPECT_EQ(manager.import_paste_buffer("x", true), WZErrC_ok);
}
