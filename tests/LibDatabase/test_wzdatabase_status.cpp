// The status line a save shows while it lasts.
#include "LibCore/application/wzapplication.h"
#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

namespace {

// Records every status line pushed while it is the registered application.
class RecordingApp : public WZApplication
{
public:
    void push_status(const std::string& text, double percentage, bool foreground, int delay) override
    {
        m_pushed.push_back(text);
        WZApplication::push_status(text, percentage, foreground, delay);
    }
    std::vector<std::string> m_pushed;
};

} // namespace

TEST(WZDatabaseStatus, ASavePushesSaving)
{
    WZApplication* old = WZApplication::get_instance();
    WZApplication::release_instance();
    {
        RecordingApp app;
        ASSERT_EQ(WZApplication::get_instance(), &app);
        const std::string path = wztest::temp_dir() + "/status.zavozar";
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, false));
        dbtest::add_objects(db, 1);
        app.m_pushed.clear();
        ASSERT_EQ(WZErrC_ok, db.save(false, false, false));
        EXPECT_NE(std::find(app.m_pushed.begin(), app.m_pushed.end(), "Saving..."), app.m_pushed.end());
        EXPECT_EQ(app.foreground_status(), "") << "the line goes when the save ends";
        WZApplication::release_instance();
    }
    WZApplication::register_instance(old, false);
}
