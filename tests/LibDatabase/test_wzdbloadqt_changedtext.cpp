// The load window over a document whose text was changed in place after
// its save, where what is left still reads as a document without some of
// its records.
//   LoadWindowChangedText - the window asks about the corrupt file, and
//                           Auto-Saved brings back every saved and
//                           journalled step, the changed text kept beside
//                           the file
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/qt/wzdbloadqt.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// A document of x0 and x1, saved and verified, then x2 journalled and the
// program killed; the disk then writes zeros over x1's record, in place.
// Read, the zeros drop out and the text left is a document of x0 alone,
// over which the journal's x2 would be replayed: x1 gone, nothing told.
TEST(LoadWindowChangedText, AutoSavedBringsBackEveryStepOfADocumentChangedInPlace)
{
    wztest::TestClock clock;
    overlaytest::fresh_app();
    overlaytest::Window win;
    const std::string path = wztest::temp_dir() + "/changed.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        dbtest::add_note(db, "x0", "Add note");
        dbtest::add_note(db, "x1", "Add note");
        ASSERT_EQ(WZErrC_ok, db.save(false, false, /*validate=*/true));
        dbtest::add_note(db, "x2", "Add note");
    } // killed
    const std::string saved = wztest::read_file(path);
    const size_t record = saved.rfind("@O:\n{WZDBNote");
    ASSERT_NE(std::string::npos, record);
    const size_t end = saved.find("}\n", record) + 2;
    const std::string zeros(end - record, '\0');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(zeros.size()), ::pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(record)));
    ::close(fd);
    const std::string changed = wztest::read_file(path);

    overlaytest::Answers answers({"Auto-Saved"});
    overlaytest::Outcome out;
    wzapplication()->add_recent(path, -1);
    ASSERT_EQ(WZErrC_ok, WZDBLoadQt::start_load(win.db, path, "", false, true, *win.window, out.completion(),
                                                out.failure(), out.cancellation()));
    ASSERT_TRUE(overlaytest::run_until([&] { return out.ended() > 0; }));
    ASSERT_GE(answers.shown().size(), 1u);
    EXPECT_EQ("Corrupt File", answers.shown()[0].title);
    EXPECT_EQ("complete " + path, out.first());
    ASSERT_TRUE(win.db.is_loaded());
    EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2"}), overlaytest::notes_of(win.db));
    EXPECT_EQ(changed, wztest::read_file(path + ".bak"));
    get_wzerror()->clear_all();
}
