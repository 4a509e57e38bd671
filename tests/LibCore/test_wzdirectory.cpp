/*
 * Checks WZFile and WZDirectory against real files made under a temporary folder. A WZFile keeps a
 * cleaned path and a copy of the file's attributes, so the tests change the disk and then look at
 * what the object reports before or after a refresh. A WZDirectory is a WZFile with a list that
 * stays empty until load() fills it from a filter and a recursion flag. The directory tests build
 * a small tree, load it and mostly compare the result through listed(), which shortens the paths.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "LibCore/fileutils/wzdirectory.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/LibCore/test_text_raised.h"
#include "tests/common/wztest.h"

namespace {

using wztest::write_file;

// The listed paths relative to the folder, in listing order, with a trailing
// "/" on entries that are folders.
std::vector<std::string> listed(const WZDirectory& dir)
{
    std::vector<std::string> names;
    // With the folder at /t/x the entry /t/x/data/c.jpg becomes data/c.jpg. A path that does not
    // start with the folder stays whole, so a wrong entry shows up in the comparison.
    const std::string prefix = dir.get_pathname() + "/";
    for (int i = 0; i < dir.get_nfiles(); ++i) {
        const WZFile* file = dir.get_file_by_index(i);
        std::string path = file->get_pathname();
        if (path.compare(0, prefix.size(), prefix) == 0)
            path.erase(0, prefix.size());
        names.push_back(path + (file->is_directory() ? "/" : ""));
    }
    return names;
}

// A picture folder: two pictures at the top, a text file, a hidden picture,
// and a sub-folder "data" (whose name matches no pattern) with a picture and
// a nested folder "deep.png" (whose name matches).
std::string picture_folder()
{
    const std::string root = wztest::temp_dir();
    write_file(root + "/b.png", "png");
    write_file(root + "/a.jpg", "jpeg");
    write_file(root + "/notes.txt", "text");
    write_file(root + "/.hidden.jpg", "hidden");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns a string. The one call makes both data and deep.png.
    EXPECT_EQ(wz_create_dir(root + "/data/deep.png", false), WZErrC_ok);
    write_file(root + "/data/c.jpg", "jpeg");
    write_file(root + "/data/deep.png/d.png", "png");
    return root;
}

TEST(WZFile, HoldsTheCleanedPathAndAttributes)
{
    EXPECT_EQ(WZFile("a\\\\b//c/./d").get_pathname(), "a/b/c/d");

    const std::string dir = wztest::temp_dir();
    WZFile file(dir + "//later.txt");
    EXPECT_EQ(file.get_pathname(), dir + "/later.txt");
    EXPECT_EQ(file.get_filename(), "later.txt");
    EXPECT_FALSE(file.is_directory());
    EXPECT_TRUE(file.get_modified().is_blank());
    EXPECT_TRUE(file.get_created().is_blank());
    EXPECT_EQ(file.get_size(), 0);

    write_file(dir + "/later.txt", "12345");
    // The attributes are a snapshot: the object learns of the new file, and later of its removal,
    // through refresh().
    EXPECT_EQ(file.refresh(), WZErrC_ok);
    EXPECT_EQ(file.get_size(), 5);
    EXPECT_TRUE(file.get_modified().is_ok());

    std::remove((dir + "/later.txt").c_str());
    file.refresh();
    EXPECT_EQ(file.get_size(), 0);
    EXPECT_TRUE(file.get_modified().is_blank());
}

TEST(WZFile, SetTimesWritesTheModificationTime)
{
    const std::string dir = wztest::temp_dir();
    write_file(dir + "/f.txt", "x");
    WZFile file(dir + "/f.txt");
    WZDate when;
    when.set_time_t(1600000000L, WZDate::C_GMT);
    when.set_micro(250000);
    EXPECT_EQ(file.set_times(when, when), WZErrC_ok);
    EXPECT_EQ(file.get_modified().get_time_t(), 1600000000L);
    // A missing file: nothing reported, nothing changed.
    WZFile missing(dir + "/none");
    EXPECT_EQ(missing.set_times(when, when), WZErrC_ok);
    EXPECT_TRUE(missing.get_modified().is_blank());
}

TEST(WZFile, CopyEqualityAndDump)
{
    const std::string dir = wztest::temp_dir();
    write_file(dir + "/f.txt", "x");
    const WZFile file(dir + "/f.txt");
    WZFile copy(file);
    EXPECT_TRUE(copy == file);
    copy.set_defaults(true);
    EXPECT_FALSE(copy == file);
    std::ostringstream os;
    os << file;
    EXPECT_EQ(os.str(), "WZFile\n pathName: " + dir + "/f.txt\n");
}

TEST(WZDirectory, ListsMatchingEntriesByName)
{
    const std::string root = picture_folder();
    WZDirectory dir(root);
    EXPECT_TRUE(dir.is_directory());
    EXPECT_EQ(dir.get_nfiles(), 0); // nothing until load

    EXPECT_EQ(dir.load("*.jpg, *.png", false), WZErrC_ok);
    EXPECT_EQ(dir.get_filter(), "*.jpg, *.png");
    EXPECT_EQ(listed(dir), (std::vector<std::string>{"a.jpg", "b.png"}));

    // An empty filter lists the entries whatever their names, except the hidden picture. The
    // folder data appears without its contents, as this load is not recursive.
    EXPECT_EQ(dir.load("", false), WZErrC_ok);
    EXPECT_EQ(listed(dir), (std::vector<std::string>{"a.jpg", "b.png", "data/", "notes.txt"}));

    EXPECT_EQ(dir.load(" *.txt\t", false), WZErrC_ok); // a second load replaces the list
    EXPECT_EQ(listed(dir), (std::vector<std::string>{"notes.txt"}));
}

// Pre-order means that a folder stands directly before its own contents, as data/deep.png/ does
// before d.png. The filter decides which entries are listed, not which folders are entered.
TEST(WZDirectory, RecursiveListingIsPreOrder)
{
    const std::string root = picture_folder();
    WZDirectory dir(root);
    ASSERT_EQ(dir.load("*.jpg,*.png", true), WZErrC_ok);
    // "data" does not match, yet its pictures are found; "deep.png" matches and is listed.
    EXPECT_EQ(listed(dir),
              (std::vector<std::string>{"a.jpg", "b.png", "data/c.jpg", "data/deep.png/", "data/deep.png/d.png"}));
    EXPECT_EQ(dir.get_file_by_index(-1), nullptr);
    EXPECT_EQ(dir.get_file_by_index(dir.get_nfiles()), nullptr);
    ASSERT_NE(dir.get_file_by_pathname(root + "/data/c.jpg"), nullptr);
    EXPECT_EQ(dir.get_file_by_pathname(root + "/data/c.jpg")->get_size(), 4);
    EXPECT_EQ(dir.get_file_by_pathname(root + "//data/c.jpg"), nullptr); // exact text, no cleaning
    // A listed folder is not itself loaded.
    const WZFile* deep = dir.get_file_by_pathname(root + "/data/deep.png");
    ASSERT_NE(deep, nullptr);
    // The cast depends on load() having built folder entries as WZDirectory objects. It must not
    // be used on the entries of a copied WZDirectory, which are plain WZFile values.
    EXPECT_EQ(static_cast<const WZDirectory*>(deep)->get_nfiles(), 0);
}

TEST(WZDirectory, LinkLoopsEnd)
{
    // data/back leads to the root again, and link leads to data a second way:
    // each folder is entered once, so every picture is listed once.
    const std::string root = picture_folder();
    ASSERT_EQ(symlink(root.c_str(), (root + "/data/back").c_str()), 0);
    ASSERT_EQ(symlink((root + "/data").c_str(), (root + "/link").c_str()), 0);
    WZDirectory dir(root);
    ASSERT_EQ(dir.load("*.jpg,*.png", true), WZErrC_ok);
    // Only the numbers are compared, as c.jpg can be reached through data or through link. Four
    // pictures and the matching folder deep.png make 5 entries; back and link match no pattern.
    std::vector<std::string> names = listed(dir);
    int pictures = 0;
    for (const std::string& name : names)
        pictures += name.size() > 4 && name.back() != '/' ? 1 : 0;
    EXPECT_EQ(pictures, 4);
    EXPECT_EQ(names.size(), 5u);

    // A folder that links to itself.
    const std::string self = wztest::temp_dir();
    write_file(self + "/x.png", "");
    ASSERT_EQ(symlink(self.c_str(), (self + "/again").c_str()), 0);
    WZDirectory selfDir(self);
    ASSERT_EQ(selfDir.load("", true), WZErrC_ok);
    // The link is listed as a folder but not entered, since it leads to the folder already being
    // read; otherwise again/x.png would be listed too.
    EXPECT_EQ(listed(selfDir), (std::vector<std::string>{"again/", "x.png"}));
}

TEST(WZDirectory, MissingFolderListsNothing)
{
    WZDirectory dir(wztest::temp_dir() + "/missing");
    EXPECT_EQ(dir.load("", true), WZErrC_ok);
    EXPECT_EQ(dir.get_nfiles(), 0);
    EXPECT_TRUE(dir.get_modified().is_blank());
}

TEST(WZDirectory, CopyDumpAndDefaults)
{
    const std::string root = wztest::temp_dir();
    write_file(root + "/a.txt", "a");
    EXPECT_EQ(wz_create_dir(root + "/sub", false), WZErrC_ok);
    WZDirectory dir(root);
    ASSERT_EQ(dir.load("*.txt", false), WZErrC_ok);

    std::ostringstream os;
    dir.dump(os, 0);
    // The lines of the listed file are moved to the column of its value, and the last block shows
    // the folder's own path as its base class part.
    EXPECT_EQ(os.str(), "WZDirectory\n"
                        " filter:  *.txt\n"
                        " file[0]: WZFile\n"
                        "           pathName: "
                            + root
                            + "/a.txt\n"
                              " Base Class\n"
                              "    WZFile\n"
                              "     pathName: "
                            + root + "\n");

    ASSERT_EQ(dir.load("", false), WZErrC_ok);
    WZDirectory copy(dir);
    EXPECT_TRUE(copy == dir);
    ASSERT_EQ(copy.get_nfiles(), 2);
    EXPECT_FALSE(copy.get_file_by_index(1)->is_directory()); // entries are copied as WZFile values
    EXPECT_EQ(copy.get_file_by_index(1)->get_pathname(), root + "/sub");
    // With false the loaded list is cleared but the path stays; with true the path goes as well.
    copy.set_defaults(false);
    EXPECT_EQ(copy.get_nfiles(), 0);
    EXPECT_EQ(copy.get_pathname(), root);
    copy.set_defaults(true);
    EXPECT_EQ(copy.get_pathname(), "");
}

} // namespace
