/*
 * Checks how the database picks the practice picture, from the built-in set, from a folder or from
 * a single file. get_current_image returns the picture on show and chooses one when there is none
 * or it has gone, while next_image moves on and records the name just left in the viewed list.
 * That list, the current picture and the picture folder are shared state, so the order of the
 * calls decides each expected result. One test also takes the state through save, load and a
 * killed child process to show that a move is not lost.
 */
#include "tests/app/mathsdbfixture.h"

#include "tests/common/wztest.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using Pictures = MathsDBFixture;

namespace {

const std::string C_Folder = ":/WazeloMathsImages/images/original/";

// Turns a bare name into the full resource path, so "giraffe" gives
// ":/WazeloMathsImages/images/original/giraffe.jpg".
std::string builtin(const char* name)
{
    return C_Folder + name + ".jpg";
}

// A folder holding the named (empty) files.
std::string folder_with(std::initializer_list<const char*> names)
{
    const std::string dir = wztest::temp_dir();
    for (const char* name : names) {
        const std::string path = dir + "/" + name;
        // A name may contain a subfolder: for "deeper/y.jpg" the part up to the last slash is
        // created first, as the file needs an existing directory.
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        // The content is plain text and no image data, so the folder tests can only depend on file
        // names and never on decoding.
        wztest::write_file(path, "picture");
    }
    return dir;
}

} // namespace

TEST_F(Pictures, BuiltInPicturesRotateInTheirOrder)
{
    const long mark = mathstest::change_mark();
    std::string path;
    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    EXPECT_EQ(builtin("giraffe"), path);
    // Merely asking for the picture counts as a change here, because the first call has to choose
    // one and store it.
    EXPECT_TRUE(db.has_changed_since(mark));

    // The list starts after giraffe, which is already on show, and ends with it, so ten moves make
    // one full round.
    const char* const order[] = {"meerkat", "ostrich",  "penguin", "seal",  "dolphin",
                                 "duck",    "hedgehog", "monkey",  "sheep", "giraffe"};
    const long afterFirst = mathstest::change_mark();
    for (const char* name : order) {
        ASSERT_EQ(WZErrC_ok, db.next_image(path));
        // Reading the picture back overwrites what next_image returned, which proves that the move
        // was stored and not just reported.
        ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
        EXPECT_EQ(builtin(name), path);
    }
    // Nine moves leave nine names viewed and sheep on show. The tenth completes the set, so the
    // list is emptied and the round begins again at giraffe.
    EXPECT_TRUE(db.get_viewed().empty());
    // Every move changes what the file must keep.
    EXPECT_TRUE(db.has_changed_since(afterFirst));
    ASSERT_EQ(WZErrC_ok, db.next_image(path));
    EXPECT_EQ(std::vector<std::string>{"giraffe.jpg"}, db.get_viewed());
}

// The picture a finished run moved on to is kept: a close with no other
// change saves it, and a kill after the run's journal write replays it. The
// move is no step of the user's: undo does not bring the picture back.
TEST(PicturesFile, RotationIsSavedAndSurvivesAKill)
{
    wztest::TestClock clock(mathstest::at(2026, 12, 12, 9, 0, 0));
    const std::string path = wztest::temp_dir() + "/pictures" + MathsDB::C_FileExtension;
    const auto open = [&](MathsDB& db) {
        ASSERT_EQ(WZErrC_ok, db.load(path, false, true, "", true, db.has_partial(path), false, false));
    };
    std::string shown;
    {
        MathsDB db;
        open(db);
        ASSERT_EQ(WZErrC_ok, db.get_current_image(shown));
        ASSERT_EQ(builtin("giraffe"), shown);
        ASSERT_EQ(WZErrC_ok, db.add_note("before"));
        ASSERT_EQ(WZErrC_ok, db.save(false, true, true));
        // Nothing may be pending at this point, otherwise the needs_save check after next_image
        // would pass without the move having caused it.
        ASSERT_FALSE(db.needs_save());
        ASSERT_EQ(WZErrC_ok, db.next_image(shown));
        EXPECT_TRUE(db.needs_save()) << "a close would not save the move";
        ASSERT_EQ(WZErrC_ok, db.save(false, true, true));
    }
    {
        MathsDB db;
        open(db);
        ASSERT_EQ(WZErrC_ok, db.get_current_image(shown));
        EXPECT_EQ(builtin("meerkat"), shown);
        EXPECT_EQ(std::vector<std::string>{"giraffe.jpg"}, db.get_viewed());
    }
    // The practice window journals a finished run with its picture; then the
    // process dies before any save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MathsDB db;
        std::string moved;
        // The && chain stops at the first failure, so the journal is written only after both the
        // load and the move have succeeded.
        const bool done = !iswzwarn(
                              WZ_CATCH_VALUE(db.load(path, false, false, "", true, db.has_partial(path), false, false)))
                          && !iswzwarn(WZ_CATCH_VALUE(db.next_image(moved)))
                          && !iswzwarn(WZ_CATCH_VALUE(db.journal_run()));
        // SIGKILL cannot be caught, so no destructor or exit handler runs and the journal is the
        // only thing that can carry the move to ostrich.
        if (done)
            raise(SIGKILL);
        // Reached only when a step failed. _exit keeps the child from running the exit handlers
        // inherited from the test program, and the parent reports the code 2.
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed with " << WEXITSTATUS(status);
    MathsDB db;
    open(db);
    ASSERT_EQ(WZErrC_ok, db.get_current_image(shown));
    EXPECT_EQ(builtin("ostrich"), shown);
    // giraffe comes from the saved file and meerkat from the replayed move, so both sources have
    // to be combined in the right order.
    EXPECT_EQ((std::vector<std::string>{"giraffe.jpg", "meerkat.jpg"}), db.get_viewed());
    if (db.can_undo()) {
        ASSERT_EQ(WZErrC_ok, db.undo_step(false));
        ASSERT_EQ(WZErrC_ok, db.get_current_image(shown));
        EXPECT_EQ(builtin("ostrich"), shown) << "undo took the picture back";
    }
}

TEST_F(Pictures, BuiltInPicturesAreResourcesThatLoad)
{
    ASSERT_EQ(10u, MathsDB::resource_images().size());
    for (const std::string& path : MathsDB::resource_images()) {
        const QImage image(QString::fromStdString(path));
        EXPECT_FALSE(image.isNull()) << path;
        // A null QImage has width 0, so a picture that fails to load fails this check too.
        EXPECT_GE(image.width(), 200) << path;
    }
}

TEST_F(Pictures, FolderRotationShowsOnlyJpegAndPngPictures)
{
    const std::string dir = folder_with({"a.jpg", "b.png", "c.gif"});
    db.set_imagedir(dir);
    std::string path;
    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    EXPECT_EQ(dir + "/a.jpg", path);
    // Four moves over two pictures go round twice, and c.gif must not turn up in either round.
    const char* const order[] = {"b.png", "a.jpg", "b.png", "a.jpg"};
    for (const char* name : order) {
        ASSERT_EQ(WZErrC_ok, db.next_image(path));
        db.get_current_image(path);
        EXPECT_EQ(dir + "/" + name, path);
    }

    // Subfolders take part, after the folder's own pictures.
    const std::string nested = folder_with({"x.png", "deeper/y.jpg", "deeper/z.txt"});
    db.set_imagedir(nested);
    // A new folder alone leaves the old picture on show, so the current one is reset to make the
    // next call choose from the new folder.
    db.set_current_image("");
    db.get_current_image(path);
    // Sorting by whole path would put deeper/y.jpg before x.png, so this order shows that the
    // folder's own files really come first.
    EXPECT_EQ(nested + "/x.png", path);
    db.next_image(path);
    EXPECT_EQ(nested + "/deeper/y.jpg", path);
    db.next_image(path);
    EXPECT_EQ(nested + "/x.png", path);
}

TEST_F(Pictures, FolderWithoutPicturesFallsBackToTheBuiltInOnes)
{
    const std::string dir = folder_with({"notes.txt"});
    db.set_imagedir(dir);
    std::string path;
    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    EXPECT_EQ(builtin("giraffe"), path);
    // The fallback also gives up the folder setting, which is why the folder has to be set again
    // before next_image is tried.
    EXPECT_EQ("", db.get_imagedir());

    // next_image on such a folder picks the first built-in picture not yet viewed.
    db.set_imagedir(dir);
    ASSERT_EQ(WZErrC_ok, db.next_image(path));
    EXPECT_EQ("", db.get_imagedir());
    EXPECT_EQ(builtin("meerkat"), path);
}

TEST_F(Pictures, RemovedFolderEmptiesThePictureSettings)
{
    const std::string dir = folder_with({"a.jpg", "b.jpg"});
    db.set_imagedir(dir);
    std::string path;
    db.get_current_image(path);
    db.next_image(path);
    ASSERT_FALSE(db.get_viewed().empty());
    QDir(QString::fromStdString(dir)).removeRecursively();

    // Taken after the folder is removed, so the change found below can only come from
    // get_current_image noticing the loss.
    const long mark = mathstest::change_mark();
    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    EXPECT_EQ(builtin("giraffe"), path);
    EXPECT_EQ("", db.get_imagedir());
    EXPECT_TRUE(db.get_viewed().empty());
    EXPECT_TRUE(db.has_changed_since(mark));
}

// A removed folder met first by next_image: the built-in pictures take over,
// continuing past the names already viewed.
TEST_F(Pictures, NextImageOnARemovedFolderMovesToTheBuiltInPictures)
{
    const std::string dir = folder_with({"giraffe.jpg", "zebra.jpg"});
    db.set_imagedir(dir);
    std::string path;
    db.get_current_image(path);
    ASSERT_EQ(dir + "/giraffe.jpg", path);
    QDir(QString::fromStdString(dir)).removeRecursively();

    ASSERT_EQ(WZErrC_ok, db.next_image(path));
    EXPECT_EQ("", db.get_imagedir());
    // Viewed names are kept without their folder. The removed folder's giraffe.jpg therefore
    // counts as the built-in giraffe, and the rotation goes on to meerkat.
    EXPECT_EQ(std::vector<std::string>{"giraffe.jpg"}, db.get_viewed());
    EXPECT_EQ(builtin("meerkat"), path);
    db.get_current_image(path);
    EXPECT_EQ(builtin("meerkat"), path);
}

// A current picture that has gone from a folder that is still there: the
// folder's first picture is shown instead.
TEST_F(Pictures, VanishedCurrentPictureIsReplacedByTheFoldersFirst)
{
    const std::string dir = folder_with({"a.jpg", "b.jpg"});
    db.set_imagedir(dir);
    std::string path;
    db.get_current_image(path);
    db.next_image(path);
    ASSERT_EQ(dir + "/b.jpg", path);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir + "/b.jpg")));

    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    // a.jpg is shown although it was already viewed, since a replacement is the folder's first
    // picture and not the next unviewed one.
    EXPECT_EQ(dir + "/a.jpg", path);
    EXPECT_EQ(dir, db.get_imagedir());
}

TEST_F(Pictures, SinglePictureIsShownAfterEveryRun)
{
    const std::string dir = folder_with({"only.png"});
    const std::string picture = dir + "/only.png";
    // The setting also takes the path of one file. With nothing to rotate, next_image returns the
    // same picture and records no viewed name.
    db.set_imagedir(picture);
    std::string path;
    ASSERT_EQ(WZErrC_ok, db.get_current_image(path));
    EXPECT_EQ(picture, path);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(WZErrC_ok, db.next_image(path));
        EXPECT_EQ(picture, path);
        db.get_current_image(path);
        EXPECT_EQ(picture, path);
    }
    EXPECT_TRUE(db.get_viewed().empty());
}

TEST_F(Pictures, ChangingTheSourceStartsANewRotation)
{
    const std::string first = folder_with({"a.jpg", "b.jpg"});
    const std::string second = folder_with({"c.jpg", "d.jpg"});
    db.set_imagedir(first);
    std::string path;
    db.get_current_image(path);
    db.next_image(path);
    ASSERT_EQ(std::vector<std::string>{"a.jpg"}, db.get_viewed());

    long mark = mathstest::change_mark();
    // Setting the folder already in use must neither mark a change nor restart the rotation, so
    // a.jpg stays viewed.
    db.set_imagedir(first);
    EXPECT_FALSE(db.has_changed_since(mark));
    EXPECT_EQ(std::vector<std::string>{"a.jpg"}, db.get_viewed());

    db.set_imagedir(second);
    EXPECT_TRUE(db.has_changed_since(mark));
    EXPECT_TRUE(db.get_viewed().empty());
    // The old folder's picture stays on show until the next finished run.
    db.get_current_image(path);
    EXPECT_EQ(first + "/b.jpg", path);
    db.next_image(path);
    EXPECT_EQ(second + "/c.jpg", path);
}

TEST_F(Pictures, ReminderAndPictureEditsAlwaysMark)
{
    long mark = mathstest::change_mark();
    // Asking for the editable list is enough to mark a change, even when nothing is then altered.
    db.edit_reminders();
    EXPECT_TRUE(db.has_changed_since(mark));
    db.edit_reminders().push_back(WZDuration(7L * 3600));
    db.edit_reminders().push_back(WZDuration(18L * 3600 + 30 * 60));
    ASSERT_EQ(2u, db.get_reminders().size());
    // The second reminder is 18:30, which is 18 * 3600 + 30 * 60 = 66600 seconds.
    EXPECT_TRUE(db.get_reminders()[1] == WZDuration(66600L));

    db.set_current_image("x");
    mark = mathstest::change_mark();
    // Unlike set_imagedir, this marks a change even when the value stays the same. The mark is
    // taken anew so that the first call does not count.
    db.set_current_image("x");
    EXPECT_TRUE(db.has_changed_since(mark));
}
