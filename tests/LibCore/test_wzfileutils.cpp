/*
 * Exercises the path, existence, rename, copy, delete, durable write, compare and failure-text
 * utilities against real files in temporary folders. Results come back two ways: a returned value,
 * whose warning stays pending in the shared registry behind get_wzerror(), or a thrown error,
 * which the tests catch or pass through raised_by. A pending warning therefore has to be taken or
 * cleared before a later check that expects an empty registry. The helpers at the top read
 * warnings, modes and folder listings, and the tests use the listings to show that no temporary
 * file is left. Faults and size limits are held in inner blocks, so that they end before the
 * results are read back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "LibCore/fileutils/wzfileutils.h"
#include "tests/LibCore/test_text_raised.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

namespace {

using wztest::read_file;
using wztest::write_file;

// A pending warning's value, code and system text; the warning is cleared.
struct Warned
{
    // Handed in by the caller, not read from the registry; with nothing pending the code is 0 and
    // the text is "<nothing pending>", so a comparison fails readably instead of following a null
    // pointer.
    int value;
    int code;
    std::string text;
};

// Copies the code and text out before clear_all, since nothing is pending afterwards. The clear
// also keeps this warning from showing up in the next check.
Warned take_warning(int value)
{
    WZErrDetails* details = get_wzerror()->error_details();
    Warned result{value, details ? details->get_code() : 0,
                  details ? details->get_details(WZErrAspectSystem) : std::string("<nothing pending>")};
    get_wzerror()->clear_all();
    return result;
}

// Gives the permission bits together with set-user, set-group and sticky bits (07777). It follows
// links, and a path that cannot be read gives 0, the same as a file with no bits set, so compare
// it with a mode other than 0.
mode_t mode_of(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string& dir)
{
    // A folder that cannot be opened gives an empty list, just like an empty folder.
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    // readdir promises no order, so the names are sorted to make lists comparable with == before
    // and after a call.
    std::sort(names.begin(), names.end());
    return names;
}

// Checks the severity carried in the value itself, then takes the pending record and compares its
// code and text. Taking it clears the registry, so calls can follow one another in a test without
// seeing each other's warnings.
void expect_warning(int value, int code, const std::string& text)
{
    EXPECT_TRUE(iswzwarn(value));
    EXPECT_FALSE(iswzerr(value));
    const Warned warned = take_warning(value);
    EXPECT_EQ(warned.code, code);
    EXPECT_EQ(warned.text, text);
}

// Both slash and backslash separate, and the extension starts at the last dot of the filename
// only, so "dir.d/file" has none. In these rows basename plus extension gives the path back:
// ".cfg" is "" plus ".cfg", and ".." is "." plus ".". The dirname keeps its closing separator and
// is "./" when the path has none, except that ".." counts as a folder and gives "../".
TEST(WZFileUtils, PathTextParts)
{
    struct Case
    {
        std::string path, filename, basename, extension, dirname;
    };
    const Case cases[] = {
        {"a/b/", "", "a/b/", "", "a/b/"},
        {"name", "name", "name", "", "./"},
        {"dir\\file.txt", "file.txt", "dir\\file", ".txt", "dir\\"},
        {"dir.d/file", "file", "dir.d/file", "", "dir.d/"},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz", "./"},
        {".cfg", ".cfg", "", ".cfg", "./"},
        {"dir/.cfg", ".cfg", "dir/", ".cfg", "dir/"},
        {"name.", "name.", "name", ".", "./"},
        {"..", "..", ".", ".", "../"},
        {".", ".", "", ".", "./"},
        {"", "", "", "", "./"},
        {"/a/b", "b", "/a/b", "", "/a/"},
        {"/", "", "/", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wz_filename(c.path), c.filename);
        EXPECT_EQ(wz_basename(c.path), c.basename);
        EXPECT_EQ(wz_extension(c.path), c.extension);
        EXPECT_EQ(wz_dirname(c.path), c.dirname);
    }
}

// A path is absolute with a leading slash or backslash, or with an ASCII letter followed by a
// colon, even if no slash comes after it ("C:name"). In the last row the accented letter takes two
// bytes, so the colon is the third byte and not the second.
TEST(WZFileUtils, AbsolutePaths)
{
    struct Case
    {
        std::string path;
        bool absolute;
    };
    const Case cases[] = {
        {"/x", true}, {"\\x", true}, {"C:name", true}, {"c:", true},          {"1:x", false},
        {"C", false}, {"", false},   {"rel/x", false}, {"\xC3\xA9:x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wz_is_absolute_path(c.path), c.absolute);
    }
}

// The flag picks the separator written out: slash when true, backslash when false. Runs of
// separators shrink to one, except a pair at the start, which marks a network share and stays. In
// "/a/./b/../c/" the "." goes, ".." takes "b" with it, and the closing slash is dropped, leaving
// "/a/c".
TEST(WZFileUtils, CleanPathname)
{
    struct Case
    {
        std::string path;
        bool forward;
        std::string cleaned;
    };
    const Case cases[] = {
        {"a\\\\b", true, "a/b"},
        {"a\\\\b", false, "a\\b"},
        {"/a/./b/../c/", true, "/a/c"},
        {"a//b///c", true, "a/b/c"},
        {"\\\\server\\share", true, "//server/share"},
        {"x\\\\\\y", false, "x\\y"},
        {"", true, ""},
        {"caf\xC3\xA9/./x", true, "caf\xC3\xA9/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wz_clean_pathname(c.path, c.forward), c.cleaned);
    }
}

// The leading slash is not kept, so the folders alone do not tell an absolute path from a relative
// one. A path with no folder gives ".", a closing separator gives an empty filename, and ".."
// comes back both as the folder and as the filename.
TEST(WZFileUtils, SplitPath)
{
    struct Case
    {
        std::string path;
        std::vector<std::string> folders;
        std::string filename;
    };
    const Case cases[] = {
        {"/a//b/c.txt", {"a", "b"}, "c.txt"},
        {"c.txt", {"."}, "c.txt"},
        {"a\\b/", {"a", "b"}, ""},
        {"..", {".."}, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both outputs start with old content, so the comparison fails if the call appends to them
        // or leaves one untouched.
        std::vector<std::string> folders = {"stale"};
        std::string filename = "stale";
        wz_split_path(c.path, folders, filename);
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(filename, c.filename);
    }
}

TEST(WZFileUtils, ExistenceAndModificationTime)
{
    const std::string dir = wztest::temp_dir();
    const std::string file = dir + "/f.txt";
    EXPECT_FALSE(wz_file_exists(file));
    // The cast picks the const char* overload, for which a null path simply means no such file.
    EXPECT_FALSE(wz_file_exists(static_cast<const char*>(nullptr)));
    // A missing file is told through the date itself, which is blank and not ok, so a caller must
    // test is_ok() before using the time.
    EXPECT_FALSE(wz_file_modified(file).is_ok());
    EXPECT_TRUE(wz_file_modified(file).is_blank());
    write_file(file, "x\n");
    EXPECT_TRUE(wz_file_exists(file));
    EXPECT_TRUE(wz_file_exists(file.c_str()));
    EXPECT_FALSE(wz_dir_exists(file));
    EXPECT_TRUE(wz_dir_exists(dir));
    EXPECT_FALSE(wz_dir_exists(dir + "/missing"));
    EXPECT_TRUE(wz_dir_exists("")) << "an empty path is the current folder";
    const WZDate modified = wz_file_modified(file);
    ASSERT_TRUE(modified.is_ok());
    // The difference is taken without its sign and five seconds are allowed, because the file's
    // time and the clock are read at different moments.
    EXPECT_LE(std::labs(modified.get_time_t() - static_cast<long>(std::time(nullptr))), 5L);
}

TEST(WZFileUtils, DirWritableLeavesItsTestFile)
{
    const std::string dir = wztest::temp_dir();
    EXPECT_FALSE(wz_dir_writable(dir + "/missing"));
    EXPECT_TRUE(wz_dir_writable(dir));
    // The question is answered by creating this file with a single newline in it, and the file
    // stays behind. Asking whether a folder is writable thus changes what a listing of it shows.
    EXPECT_EQ(read_file(dir + "/ABCDEFFFED-test.txt"), "\n");
}

TEST(WZFileUtils, CreateDir)
{
    const std::string dir = wztest::temp_dir();
    const std::string nested = dir + "/a/b/c";
    // Neither "a" nor "a/b" exists yet, so one call has to make the missing parents too. The
    // second argument says whether a folder that is already there counts as success: the same path
    // then gives ok with true and a FileExists warning with false.
    EXPECT_EQ(wz_create_dir(nested, false), WZErrC_ok);
    EXPECT_TRUE(wz_dir_exists(nested));
    EXPECT_EQ(wz_create_dir(nested, true), WZErrC_ok);
    expect_warning(wz_create_dir(nested, false), WZErrC_FileExists, nested + " already exists");
    EXPECT_EQ(wz_create_dir("", true), WZErrC_ok) << "the current folder exists";

    write_file(dir + "/plain", "");
    // An ordinary file stands where a parent folder is needed, so creation fails whatever the flag
    // says, and the failure has its own code, FileCreate, apart from FileExists.
    const RaisedError raised = raised_by([&] { return wz_create_dir(dir + "/plain/sub", true); });
    EXPECT_EQ(raised.code, WZErrC_FileCreate);
    EXPECT_EQ(raised.text, "Could not create " + dir + "/plain/sub");
}

TEST(WZFileUtils, DeleteFile)
{
    const std::string dir = wztest::temp_dir();
    const std::string file = dir + "/gone.txt";
    // The second argument says whether the file has to be there: deleting a missing file is ok
    // with false and a FileNotExist failure with true.
    EXPECT_EQ(wz_delete_file(file, false), WZErrC_ok);
    RaisedError raised = raised_by([&] { return wz_delete_file(file, true); });
    EXPECT_EQ(raised.code, WZErrC_FileNotExist);
    EXPECT_EQ(raised.text, "The file " + file + " does not exist.");

    write_file(file, "data");
    EXPECT_EQ(wz_delete_file(file, true), WZErrC_ok);
    EXPECT_FALSE(wz_file_exists(file));

    // A folder opens for reading but cannot be unlinked: the system's reason is given.
    const std::string folder = dir + "/folder";
    ASSERT_EQ(wz_create_dir(folder, false), WZErrC_ok);
    raised = raised_by([&] { return wz_delete_file(folder, true); });
    EXPECT_EQ(raised.code, WZErrC_FileDelete);
    // The number and wording are those Linux gives when unlink is used on a folder (EISDIR), so
    // this line ties the test to that platform.
    EXPECT_EQ(raised.text, "Could not delete " + folder + " (error 21 - Is a directory)");
}

TEST(WZFileUtils, RenameMovesAndReplaces)
{
    const std::string dir = wztest::temp_dir();
    const std::string from = dir + "/from.txt";
    const std::string to = dir + "/to.txt";

    write_file(from, "new");
    // The last two arguments are replace and create_folder. This call needs neither, as the target
    // is free and its folder exists.
    EXPECT_EQ(wz_rename_file(from, to, false, false), WZErrC_ok);
    EXPECT_FALSE(wz_file_exists(from));
    EXPECT_EQ(read_file(to), "new");

    // An existing target is refused without replace, and both files stay.
    write_file(from, "newer");
    RaisedError raised = raised_by([&] { return wz_rename_file(from, to, false, false); });
    EXPECT_EQ(raised.code, WZErrC_FileExists);
    EXPECT_EQ(raised.text, "The file " + to + " already exists.");
    EXPECT_EQ(read_file(from), "newer");
    EXPECT_EQ(read_file(to), "new");

    EXPECT_EQ(wz_rename_file(from, to, true, false), WZErrC_ok);
    EXPECT_FALSE(wz_file_exists(from));
    EXPECT_EQ(read_file(to), "newer");

    // The move just above took the source away, so the same call now fails on the missing source,
    // and the target written by that move is not at stake.
    raised = raised_by([&] { return wz_rename_file(from, to, true, false); });
    EXPECT_EQ(raised.code, WZErrC_FileNotExist);
    EXPECT_EQ(raised.text, "The file " + from + " does not exist.");
}

// A file that is there but cannot be opened for reading now (the device
// gone, too many open files, a file this user may not read) is there all
// the same: deleted when asked, never written over by a move or copy
// without `replace`, and a move or copy that put it in place went through.
TEST(WZFileUtils, AFileThatCannotBeOpenedIsThereAllTheSame)
{
    // Picks which utility a row runs, and with it which file is made impossible to open: the
    // source for Delete, the target for Rename and Copy.
    enum class Act { Delete, Rename, Copy };
    struct Row
    {
        const char* name;
        Act act;
        bool targetThere; // a target with its own text stands there first
        bool replace;
    };
    const Row rows[] = {
        {"deleted", Act::Delete, false, false},
        {"renamed onto it without replace", Act::Rename, true, false},
        {"copied onto it without replace", Act::Copy, true, false},
        {"renamed into place", Act::Rename, false, false},
        {"renamed over an old target", Act::Rename, true, true},
        {"copied into place", Act::Copy, false, false},
        {"copied over an old target", Act::Copy, true, true},
    };
    // Runs the seven rows under each of three errors, 21 runs, with a new folder each time so that
    // no run finds another's files.
    for (const int error : {EIO, EMFILE, EACCES})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", error " + std::to_string(error));
            const std::string dir = wztest::temp_dir();
            const std::string from = dir + "/from.txt";
            const std::string to = dir + "/to.txt";
            write_file(from, "source");
            if (row.targetThere)
                write_file(to, "target");
            // The file deleted cannot be opened; else the target, which
            // stands there or is put there.
            const std::string unopened = row.act == Act::Delete ? from : to;
            int value = WZErrC_ok;
            {
                // The fault hits only opens for reading of exactly this path. It must end with
                // this block, because the checks below open the same file with read_file and would
                // fail under it.
                const syscallfaults::Fault fails(syscallfaults::Call::OpenRead, error,
                                                 syscallfaults::exactly(unopened));
                // The utilities may return a warning or throw, so both ways are brought into one
                // value, and the checks below need not know which was used.
                try {
                    value = row.act == Act::Delete   ? wz_delete_file(from, true)
                            : row.act == Act::Rename ? wz_rename_file(from, to, row.replace, false)
                                                     : wz_copy_file(from, to, row.replace, false);
                } catch (const WZErrDetails& caught) {
                    value = caught.get_value();
                }
            }
            // Taking the text also clears the registry, so that one row's refusal is not still
            // pending in the next.
            const std::string told = iswzwarn(value) ? take_warning(value).text : std::string();
            if (row.act == Act::Delete) {
                EXPECT_EQ(WZErrC_ok, value) << told;
                struct stat info
                {};
                // lstat asks about the name itself and opens nothing, so it tells a file that was
                // deleted from one that merely cannot be opened.
                EXPECT_NE(0, ::lstat(from.c_str(), &info)) << "the file is still there";
            } else if (row.targetThere && !row.replace) {
                EXPECT_TRUE(iswzwarn(value));
                EXPECT_EQ("The file " + to + " already exists.", told);
                // A refusal must touch neither side: reading both files shows that the target was
                // not written over and the source was not moved away.
                EXPECT_EQ("target", read_file(to));
                EXPECT_EQ("source", read_file(from));
            } else {
                EXPECT_EQ(WZErrC_ok, value) << told;
                EXPECT_EQ("source", read_file(to));
            }
        }
}

TEST(WZFileUtils, RenameIntoMissingFolder)
{
    const std::string dir = wztest::temp_dir();
    const std::string from = dir + "/from.txt";
    write_file(from, "x");
    // Without create_folder the missing folder is a warning that names the folder, not the target,
    // and the source stays where it was. The next call differs only in that flag, and has to make
    // two levels, "new" and "new/sub".
    expect_warning(wz_rename_file(from, dir + "/new/sub/to.txt", false, false), WZErrC_FileNotExist,
                   "The directory " + dir + "/new/sub/ does not exist.");
    EXPECT_TRUE(wz_file_exists(from));
    EXPECT_EQ(wz_rename_file(from, dir + "/new/sub/to.txt", false, true), WZErrC_ok);
    EXPECT_EQ(read_file(dir + "/new/sub/to.txt"), "x");

    // A folder that cannot be created is passed on as the creation's error.
    write_file(from, "y");
    write_file(dir + "/plain", "");
    // "plain" is an ordinary file, so the folder for the target cannot be made. The move must stop
    // there, with the source still holding its text.
    const RaisedError raised = raised_by([&] { return wz_rename_file(from, dir + "/plain/sub/to.txt", false, true); });
    EXPECT_EQ(raised.code, WZErrC_FileCreate);
    EXPECT_EQ(read_file(from), "y");
}

TEST(WZFileUtils, FailedReplaceKeepsTheOldTarget)
{
    // A folder cannot replace a file: rename and copy fail after their checks,
    // and the target that was to be replaced must still be there, unchanged.
    const std::string dir = wztest::temp_dir();
    const std::string from = dir + "/folder";
    const std::string to = dir + "/kept.zavozar";
    ASSERT_EQ(wz_create_dir(from, false), WZErrC_ok);
    write_file(to, "precious");
    // The system refuses to rename a folder onto a file, and only at the rename itself, after the
    // checks for source and target have passed. Removing the old target beforehand to make room
    // would lose "precious" here.
    const RaisedError raised = raised_by([&] { return wz_rename_file(from, to, true, false); });
    EXPECT_EQ(raised.code, WZErrC_FileRename);
    EXPECT_EQ(raised.text, "Could not rename " + from + " to " + to);
    EXPECT_EQ(read_file(to), "precious");
    // The copy reports the same situation as a returned warning with the FileDelete code, though
    // its text speaks of copying. A caller that sorts failures by code has to expect this one from
    // a copy.
    expect_warning(wz_copy_file(from, to, true, false), WZErrC_FileDelete, "Could not copy " + from + " to " + to);
    EXPECT_EQ(read_file(to), "precious");
    EXPECT_TRUE(wz_dir_exists(from));
}

TEST(WZFileUtils, RenameAcrossFileSystems)
{
    // /dev/shm is a separate file system on most Linux machines; rename(2)
    // cannot cross it, so the move goes through a copy.
    const std::string dir = wztest::temp_dir();
    struct stat shm
    {
    }, tmp{};
    // Equal device numbers mean one file system, where a plain rename would do and the copy path
    // would not be exercised. The test is skipped then, and also when either folder cannot be
    // examined.
    if (stat("/dev/shm", &shm) != 0 || stat(dir.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to move from";
    // /dev/shm is shared by the whole machine, so the process id keeps test runs going on at the
    // same time from using one name.
    const std::string from = "/dev/shm/wz-rename-test-" + std::to_string(::getpid());
    write_file(from, "across");
    write_file(dir + "/to.txt", "old");
    EXPECT_EQ(wz_rename_file(from, dir + "/to.txt", true, false), WZErrC_ok);
    EXPECT_FALSE(wz_file_exists(from));
    EXPECT_EQ(read_file(dir + "/to.txt"), "across");
    // Does nothing after a successful move, but cleans up the shared folder if the move failed. It
    // is reached even then, because the EXPECT checks above do not end the test.
    std::remove(from.c_str());
}

TEST(WZFileUtils, CopyReportsWarnings)
{
    const std::string dir = wztest::temp_dir();
    const std::string from = dir + "/from.txt";
    const std::string to = dir + "/to.txt";

    expect_warning(wz_copy_file(from, to, false, false), WZErrC_FileNotExist, "The file " + from + " does not exist.");

    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 5 bytes for "line\n", 1 for the zero, 6 for "binary" and 1 for 0xFF make 13. The copy must
    // carry all of them through unchanged.
    write_file(from, std::string("line\n\0binary\xFF", 13));
    ASSERT_EQ(chmod(from.c_str(), 0640), 0);
    EXPECT_EQ(wz_copy_file(from, to, false, false), WZErrC_ok);
    EXPECT_EQ(read_file(to), read_file(from));
    EXPECT_TRUE(wz_file_exists(from));
    struct stat copied
    {};
    ASSERT_EQ(stat(to.c_str(), &copied), 0);
    // The copy takes over the source's permission bits, whatever the process would give a new file
    // by default.
    EXPECT_EQ(copied.st_mode & 0777, 0640u);

    write_file(from, "second");
    expect_warning(wz_copy_file(from, to, false, false), WZErrC_FileExists, "The file " + to + " already exists.");
    // Still 13 bytes, the length of the first text and not the 6 of "second", so the refused copy
    // did not write to the target.
    EXPECT_EQ(read_file(to).size(), 13u);
    EXPECT_EQ(wz_copy_file(from, to, true, false), WZErrC_ok);
    EXPECT_EQ(read_file(to), "second");

    expect_warning(wz_copy_file(from, dir + "/d/to.txt", false, false), WZErrC_FileNotExist,
                   "The directory " + dir + "/d/ does not exist.");
    EXPECT_EQ(wz_copy_file(from, dir + "/d/to.txt", false, true), WZErrC_ok);
    EXPECT_EQ(read_file(dir + "/d/to.txt"), "second");
}

TEST(WZFileUtils, CopiesOfAReadOnlyFileStayOwnerWritable)
{
    const std::string dir = wztest::temp_dir();
    write_file(dir + "/template", "text");
    ASSERT_EQ(::chmod((dir + "/template").c_str(), 0444), 0);
    ASSERT_EQ(wz_copy_file(dir + "/template", dir + "/copy", false, false), WZErrC_ok);
    // The copy keeps the source's bits and gains write permission for the owner: 0444 plus 0200 is
    // 0644. Without that bit the owner could not open a copy of a read-only template to edit it.
    EXPECT_EQ(mode_of(dir + "/copy"), 0644u);
    EXPECT_EQ(read_file(dir + "/copy"), "text");
}

// The one durable write.
//   Replacing: the whole text lands; the mode is the target's or the given one.
//   Links:     a link planted at the temporary name is never written through.
//   Failures:  the target stays as it was and no temporary file is left.

TEST(WZFileUtils, DurableWriteKeepsTheTargetsModeOrGivesItsOwn)
{
    // keepMode matters only when a target exists: 0640 and 0444 are then carried over, while a new
    // file or keepMode false gets the options' own mode. That mode is not set below, so 0600 is
    // the default.
    const struct
    {
        const char* name;
        mode_t existing; // 0: no target yet
        bool keepMode;
        std::string tempName;
        mode_t expected;
    } cases[] = {
        {"a new file gets the given mode", 0, true, "", 0600},
        {"an owner-only target stays so", 0640, true, "", 0640},
        {"a read-only target keeps its mode and is replaced", 0444, true, ".tmp", 0444},
        {"the given mode in place of the target's", 0644, false, ".tmp", 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = wztest::temp_dir();
        const std::string target = dir + "/file.cfg";
        if (c.existing != 0) {
            write_file(target, "old text");
            ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
        }
        WZWriteOptions options;
        options.keepMode = c.keepMode;
        // An empty tempName leaves the choice of a unique name to the write, while a named one is
        // a full path beside the target, here "file.cfg.tmp".
        options.tempName = c.tempName.empty() ? "" : target + c.tempName;
        // For the 0444 row this works only because the target is replaced by a rename, which needs
        // write permission on the folder; opening the read-only file for writing would be refused
        // to an ordinary user.
        EXPECT_EQ(wz_write_file(target, "new text", options), WZErrC_ok);
        EXPECT_EQ(read_file(target), "new text");
        EXPECT_EQ(mode_of(target), c.expected);
        // The target must be the only name left, which shows that the temporary file was renamed
        // into place and not copied and left behind.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"file.cfg"});
    }
}

TEST(WZFileUtils, DurableWriteNeverFollowsALinkAtItsTemporaryName)
{
    const std::string dir = wztest::temp_dir();
    const std::string target = dir + "/doc";
    write_file(dir + "/victim", "precious");
    // The link stands at the very name the write is told to use. If the write opened that name and
    // followed it, "new text" would land in "victim".
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (target + ".new").c_str()), 0);
    WZWriteOptions options;
    options.tempName = target + ".new";
    EXPECT_EQ(wz_write_file(target, "new text", options), WZErrC_ok);
    EXPECT_EQ(read_file(dir + "/victim"), "precious");
    struct stat info
    {};
    // lstat does not follow links, so it would expose a target that is itself the planted link,
    // renamed into place; stat would report the file behind it as regular.
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(read_file(target), "new text");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"doc", "victim"}));
}

TEST(WZFileUtils, FailedDurableWriteLeavesTheTargetAndNoTemporaryFile)
{
    // 64 KiB against a limit of 16 bytes, so the write is sure to run into the limit.
    const std::string big(65536, 'x');
    const struct
    {
        const char* name;
        bool diskFull;     // every write past 16 bytes fails
        bool folderTarget; // a folder stands at the target: the rename fails
        std::string tempName;
        int code;
    } cases[] = {
        {"disk full, named temporary file", true, false, ".new", WZErrC_FileWrite},
        {"disk full, unique temporary file", true, false, "", WZErrC_FileWrite},
        {"the rename fails", false, true, ".tmp", WZErrC_FileRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = wztest::temp_dir();
        const std::string target = dir + "/doc";
        if (c.folderTarget)
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
        else
            write_file(target, "old");
        const std::vector<std::string> before = names_in(dir);
        WZWriteOptions options;
        options.tempName = c.tempName.empty() ? "" : target + c.tempName;
        int value = WZErrC_ok;
        {
            // The pointer makes the limit optional, and its end with the block lifts the limit
            // before the checks and the next write_file. In the folder row no limit is set, so the
            // write itself succeeds and the failure comes at the rename.
            std::unique_ptr<wztest::FileSizeLimit> limit(c.diskFull ? new wztest::FileSizeLimit(16) : nullptr);
            value = wz_write_file(target, big, options);
        }
        const Warned warned = take_warning(value);
        EXPECT_TRUE(iswzwarn(value));
        EXPECT_EQ(warned.code, c.code);
        // With an empty tempName the temporary name is chosen inside the call and cannot be
        // foretold, so the text is compared only when the row gave a name.
        if (!c.tempName.empty() && c.code == WZErrC_FileWrite) {
            EXPECT_EQ(warned.text, "Failed write of " + target + c.tempName);
        }
        // The list was taken before the write, so equality shows both that the target is still
        // there and that no temporary file, named or unique, was left.
        EXPECT_EQ(names_in(dir), before);
        if (!c.folderTarget) {
            EXPECT_EQ(read_file(target), "old");
        }

        // The quiet form fails the same way and raises nothing.
        std::string failure;
        bool written = true;
        {
            std::unique_ptr<wztest::FileSizeLimit> limit(c.diskFull ? new wztest::FileSizeLimit(16) : nullptr);
            written = wz_write_file_quietly(target, big, options, &failure);
        }
        EXPECT_FALSE(written);
        // Meaningful only because take_warning emptied the registry after the first write;
        // whatever is pending here could only come from the quiet form. Its failure is told
        // through the return value and the text instead.
        EXPECT_EQ(get_wzerror()->error_details(), nullptr);
        if (!c.tempName.empty()) {
            EXPECT_EQ(failure, c.code == WZErrC_FileWrite
                                   ? "Failed write of " + target + c.tempName
                                   : "Could not rename " + target + c.tempName + " to " + target);
        }
        EXPECT_EQ(names_in(dir), before);
        if (!c.folderTarget) {
            EXPECT_EQ(read_file(target), "old");
        }
    }
}

// A long write or copy asks its question before each piece it writes (a
// copy before each piece it reads too, a clone once before it): told to go
// on it makes the whole file; told no at any ask it stops there for good,
// as the warning that names the file it did not write, with the target as
// it was (its old text, or none) and no part of the new one at any name.
TEST(WZFileUtils, ALongWriteOrCopyStopsAtTheNoAndLeavesNoPartOfItAnywhere)
{
    // Four whole pieces and part of a fifth, each byte telling its place.
    std::string text;
    // Consecutive numbers are strung together, with a line end after each tenth, so pieces that
    // are swapped, repeated or dropped change the text. Filling with one letter would hide such
    // mistakes. The loop overshoots a little and the resize cuts to the exact length.
    for (size_t i = 0; text.size() < 4 * C_ReadPieceBytes + 77; ++i)
        text += std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    text.resize(4 * C_ReadPieceBytes + 77);
    // Rounds up, so the part piece counts as one: for a piece size P above 76, (4P + 77 + P - 1) /
    // P is 5.
    const size_t pieces = (text.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes;
    const struct
    {
        const char* name;
        // Writes the text to `to` (its source `from` holds it), asking goOn.
        std::function<int(const std::string& from, const std::string& to, const WZReadGoOn& goOn)> write;
        // A lower bound, since a writer may ask more often: 5 for the durable writes, 10 for the
        // copy, which asks before reading and before writing a piece, and 1 for the clone, which
        // need not go piece by piece.
        size_t leastAsks; // when told to go on
    } writers[] = {
        {"a durable write, its temporary file named uniquely",
         [&](const std::string&, const std::string& to, const WZReadGoOn& goOn) {
             WZWriteOptions options;
             options.goOn = goOn;
             return wz_write_file(to, text, options);
         },
         pieces},
        {"a durable write, its temporary file named",
         [&](const std::string&, const std::string& to, const WZReadGoOn& goOn) {
             WZWriteOptions options;
             options.tempName = to + ".new";
             options.writeSeverity = WZErrSeverityError; // a stop is a warning all the same
             options.goOn = goOn;
             return wz_write_file(to, text, options);
         },
         pieces},
        {"a copy",
         [](const std::string& from, const std::string& to, const WZReadGoOn& goOn) {
             return wz_copy_file(from, to, /*replace=*/true, /*create_folder=*/false, goOn);
         },
         2 * pieces},
        {"a clone",
         [](const std::string& from, const std::string& to, const WZReadGoOn& goOn) {
             return wz_clone_file(from, to, /*mayLink=*/false, /*create_folder=*/false, /*syncFolder=*/true, goOn);
         },
         1},
    };
    for (const auto& writer : writers) {
        for (const bool targetThere : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) + (targetThere ? ", over an old text" : ", no target yet"));
            const std::string dir = wztest::temp_dir();
            // The source lies outside the folder that is listed, so the lists below hold nothing
            // but the target and whatever a stopped write might leave.
            const std::string from = wztest::temp_dir() + "/from";
            write_file(from, text);
            const std::string to = dir + "/to";
            // Puts the target back to its starting state, "old" or absent. It is needed before
            // each round, because the complete run has left the whole new text there.
            const auto reset = [&] {
                if (targetThere)
                    write_file(to, "old");
                else
                    ::unlink(to.c_str());
            };
            reset();
            const std::vector<std::string> before = names_in(dir);
            size_t asked = 0;
            // The first run agrees to everything and counts the questions. That count then bounds
            // the loop below, so a no is tried at each point where this writer asks, without
            // knowing its inner steps.
            ASSERT_EQ(WZErrC_ok, writer.write(from, to, [&asked] {
                ++asked;
                return true;
            }));
            // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of several
            // pieces.
            EXPECT_TRUE(read_file(to) == text) << "the whole text is written";
            EXPECT_GE(asked, writer.leastAsks);
            for (size_t no = 1; no <= asked; ++no) {
                SCOPED_TRACE("no at ask " + std::to_string(no));
                reset();
                size_t asks = 0;
                // Agrees to the first no - 1 questions and refuses from then on: with no = 3 it
                // answers yes, yes, no. A count of exactly 3 afterwards shows that the refusal was
                // reached and nothing was asked after it.
                const int value = writer.write(from, to, [&asks, no] { return ++asks < no; });
                EXPECT_EQ(no, asks) << "nothing is asked after the no";
                const Warned warned = take_warning(value);
                // Holds for all the writers, also the one whose writeSeverity asks for an error:
                // being told to stop is not treated as a failed write.
                EXPECT_EQ(WZErrDetails::compute_severity(value), WZErrSeverityWarning);
                EXPECT_EQ(warned.code, WZErrC_FileWrite);
                EXPECT_EQ(warned.text, to + " was not written: the write was stopped.");
                EXPECT_EQ(names_in(dir), before) << "no part of the text is left at any name";
                if (targetThere) {
                    EXPECT_EQ(read_file(to), "old");
                }
            }
        }
    }
}

// A write that fails because the disk or the share is full says so and
// names the file the user knows, not the temporary file; every other
// failure of the write names the temporary file, as before.
TEST(WZFileUtils, AFullDiskIsToldAsFullNamingTheTargetNotTheTemporaryFile)
{
    const std::string target = "/share/alpha@Practice.zavozar";
    const std::string temp = target + ".DmV2ah";
    // Runs through 0 to 133, the range of Linux's error numbers, so that only the two numbers for
    // a full disk or used-up quota get the special text.
    for (int error = 0; error < 134; ++error) {
        SCOPED_TRACE(std::to_string(error) + " " + std::strerror(error));
        const std::string text = wz_write_failure_text(error, temp, target);
        if (error == ENOSPC || error == EDQUOT) {
            EXPECT_EQ(text,
                      "There is no space left for " + target + ": the disk or shared folder that holds it is full.");
            // The temporary name begins with the target's own name, so the target's presence
            // proves nothing about it; the search has to be for the whole temporary name.
            EXPECT_EQ(text.find(temp), std::string::npos);
        } else {
            EXPECT_EQ(text, "Failed write of " + temp);
        }
    }
}

// Every failure of a file utility tells the user what failed and why in
// words, after the text that names the call (which stays the record's own
// text, for the report), never the registry's default text: the user can
// act on a full disk or a folder in the way, and asks nobody for help.
TEST(WZFileUtils, EveryFailureTellsTheUserWhatFailedAndWhyInWords)
{
    const std::string dir = wztest::temp_dir();
    const std::string folder = dir + "/folder";
    ASSERT_EQ(wz_create_dir(folder, false), WZErrC_ok);
    write_file(dir + "/plain", "");
    std::string lowered = std::system_category().message(EFBIG);
    // The system's text begins with a capital, but here it follows a colon within a sentence, so
    // its first letter is lowered. The cast to unsigned char is needed because tolower is
    // undefined for negative values.
    lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
    const struct
    {
        const char* name;
        std::function<int()> call;
        std::string words; // empty: the text is a sentence of its own
    } rows[] = {
        {"a write over a folder", [&] { return wz_write_file(folder, "x"); }, "a folder has that name"},
        {"a write into a folder that is not there", [&] { return wz_write_file(dir + "/missing/doc", "x"); },
         "the folder is not there"},
        {"a write past the size the system allows",
         [&] {
             // Lives only as long as the lambda, so the limit covers this one write and not the
             // rows after it.
             const wztest::FileSizeLimit limit(16);
             return wz_write_file(dir + "/big", std::string(65536, 'x'));
         },
         lowered},
        {"a folder made below a file", [&] { return wz_create_dir(dir + "/plain/sub", true); },
         "a file stands where a folder is named"},
        {"a folder deleted as a file", [&] { return wz_delete_file(folder, true); }, "a folder has that name"},
        {"an append into a folder that is not there", [&] { return wz_append_file(dir + "/missing/log", "x"); },
         "the folder is not there"},
        {"a folder copied as a file", [&] { return wz_copy_file(folder, dir + "/copy", true, false); },
         "a folder has that name"},
        {"a file that is not there renamed", [&] { return wz_rename_file(dir + "/none", dir + "/to", true, false); },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        std::string told;
        // Some rows return a warning and others throw, and each way holds its texts in a different
        // place: the pending record or the caught object. Both are read into the same two strings.
        try {
            EXPECT_TRUE(iswzwarn(row.call()));
            const WZErrDetails* pending = get_wzerror()->error_details();
            ASSERT_NE(nullptr, pending);
            text = pending->get_details(WZErrAspectSystem);
            told = pending->get_details(WZErrAspectUser);
        } catch (const WZErrDetails& thrown) {
            text = thrown.get_details(WZErrAspectSystem);
            told = thrown.get_details(WZErrAspectUser);
        }
        // Runs after either way of reporting, so the next row cannot read this row's record as its
        // own.
        get_wzerror()->clear_all();
        // Cuts off a cause given in brackets, so "Could not delete X (error 21 - Is a directory)"
        // becomes "Could not delete X". With no bracket, find gives npos and the whole text is
        // kept.
        const std::string what = text.substr(0, text.find(" ("));
        if (row.words.empty()) {
            EXPECT_EQ(told, text);
        } else {
            // Builds the user's sentence from the call's text without its closing period, a colon,
            // the cause in words and one period, as in "Could not delete X: a folder has that
            // name."
            EXPECT_EQ(told, (what.back() == '.' ? what.substr(0, what.size() - 1) : what) + ": " + row.words + ".");
        }
    }
}

// The causes a user can act on are told as such, the system's own text for
// the rest; a raise keeps the severity asked for and its text for the
// report, the cause's number in it when asked.
TEST(WZFileUtils, AFileFailureRaisesItsCauseInWords)
{
    const struct
    {
        int cause;
        const char* words;
    } causes[] = {
        {ENOSPC, "the disk is full"},       {EACCES, "the folder cannot be written"},
        {EROFS, "the disk is read-only"},   {EISDIR, "a folder has that name"},
        {EIO, "the device is gone"},        {ENOENT, "the folder is not there"},
        {EBUSY, "another program uses it"}, {0, ""},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(c.words, wz_errno_words(c.cause));
    }
    // EOVERFLOW stands for the causes without a phrase of their own: the system's text is used,
    // with its first letter lowered to fit after a colon.
    std::string other = std::system_category().message(EOVERFLOW);
    other[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(other[0])));
    EXPECT_EQ(other, wz_errno_words(EOVERFLOW));

    const int warned = wz_file_failure(WZErrC_FileWrite, WZErrSeverityWarning, "here:1", "Failed write of /a/b",
                                       ENOSPC);
    EXPECT_TRUE(iswzwarn(warned));
    EXPECT_FALSE(iswzerr(warned));
    // The cause is left out of the system text unless it is asked for, so ENOSPC shows only in the
    // user's text on the next line.
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Failed write of /a/b");
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectUser), "Failed write of /a/b: the disk is full.");
    get_wzerror()->clear_all();
    const RaisedError raised = raised_by([] {
        return wz_file_failure(WZErrC_FileDelete, WZErrSeverityError, "here:2", "Could not delete /a/b", EIO,
                               /*causeInDetails=*/true);
    });
    EXPECT_EQ(raised.code, WZErrC_FileDelete);
    // With causeInDetails the error's number and text are added in brackets, the form that the
    // test above cuts off again at " (".
    EXPECT_EQ(raised.text, "Could not delete /a/b (" + wz_errno_text(EIO) + ")");
    // Cause 0 means there is no system error to explain, so the text goes to the user as it
    // stands, with no colon or empty reason after it.
    EXPECT_TRUE(iswzwarn(wz_file_failure(WZErrC_FileExists, WZErrSeverityWarning, "here:3", "/a exists.", 0)));
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectUser), "/a exists.");
    get_wzerror()->clear_all();
}

TEST(WZFileUtils, QuietDurableWriteReplacesTheFileAndRaisesNothing)
{
    const std::string target = wztest::temp_dir() + "/log";
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // Starts with text in it, so the check shows that a successful write empties the string; a
    // caller may reuse one string for several writes.
    std::string failure = "not cleared";
    EXPECT_TRUE(wz_write_file_quietly(target, "new", WZWriteOptions(), &failure));
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read_file(target), "new");
    // Default options were passed, so keeping the target's mode is what happens unless a caller
    // turns it off.
    EXPECT_EQ(mode_of(target) & 0777, 0640u);
    EXPECT_EQ(names_in(wz_dirname(target)), std::vector<std::string>{"log"});
    EXPECT_EQ(get_wzerror()->error_details(), nullptr);
}

TEST(WZFileUtils, CompareFiles)
{
    const std::string dir = wztest::temp_dir();
    // In the last row the difference comes after 20000 equal bytes, so comparing only a first
    // stretch of a line would wrongly find the files equal.
    const std::string longLine(20000, 'x');
    struct Case
    {
        const char* name;
        std::string first, second;
        // The result is 0 for equal and 1 for different, in either direction; 10 and 11 below mean
        // that the first or the second file could not be opened. A caller that tests only for
        // non-zero takes an unreadable file for a different one.
        int expected;
    };
    const Case cases[] = {
        {"identical", "a\nb\n", "a\nb\n", 0},
        {"both empty", "", "", 0},
        {"extra line in second", "a\n", "a\nb\n", 1},
        {"extra line in first", "a\nb\n", "a\n", 1},
        {"one byte differs", "a\nb\n", "a\nc\n", 1},
        {"long identical lines", longLine + "\n", longLine + "\n", 0},
        {"long lines differ at the end", longLine + "a\n", longLine + "b\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/one", c.first);
        write_file(dir + "/two", c.second);
        EXPECT_EQ(wz_file_compare(dir + "/one", dir + "/two"), c.expected);
        // The const char* overload must agree with the std::string one on each row.
        EXPECT_EQ(wz_file_compare((dir + "/one").c_str(), (dir + "/two").c_str()), c.expected);
    }
    const int missingFirst = wz_file_compare(dir + "/none", dir + "/two");
    EXPECT_EQ(missingFirst, 10);
    // The compare's own result is a plain number and not a warning value, so the warning is
    // fetched from the registry. Its text names the file but not which argument it was; that is
    // told only by 10 or 11.
    expect_warning(get_wzerror()->get_value(), WZErrC_FileOpen,
                   "wz_file_compare: Could not open " + dir + "/none for reading.");
    EXPECT_EQ(wz_file_compare(dir + "/one", dir + "/none"), 11);
    expect_warning(get_wzerror()->get_value(), WZErrC_FileOpen,
                   "wz_file_compare: Could not open " + dir + "/none for reading.");
}

TEST(WZFileUtils, SecurityBookmarksDoNothing)
{
    // The folder need not exist and nothing is looked up: both calls simply report ok, so callers
    // can make them without checking the platform first.
    EXPECT_EQ(store_security_bookmark("Pictures", "/nowhere"), WZErrC_ok);
    EXPECT_EQ(access_security_bookmark("Pictures"), WZErrC_ok);
}

} // namespace
