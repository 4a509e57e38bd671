// Configuration files: reading lines into the parameter sets, deciding when
// to write, and rewriting through the owner-only ".tmp" copy.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamfile.h"
#include "tests/LibCore/test_text_raised.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each test puts a configuration file (or something standing in its way) at m_path, reads it with
// a WZParamFile into a WZParamSet, and checks the values, the pending error and the bytes and mode
// left on disk. The usual path is make_file, prepare, read_file, then set_tag_value and
// rewrite_file; the set must know its names before the read. The tests share the path in m_path
// and the program's error object, which decides whether a failure is thrown or returned. Helpers
// that change m_path have to run before make_file, which hands the path to the file object.
class ConfigFileTest : public ::testing::Test
{
protected:
    // This only names the file. A test that needs it to exist writes it, and the tests of a
    // missing file rely on it being absent.
    void SetUp() override { m_path = wztest::temp_dir() + "/WazeloMaths.cfg"; }
    // The error object outlives the test: a warning left pending here would show up in the next
    // test's is_error and pending_message.
    void TearDown() override { get_wzerror()->clear_all(); }

    // The user configuration file of the program: the settings option and
    // the database value "maths"; the main set also knows "Editor".
    WZParamFile make_file() const
    {
        // The second argument marks the file as the user's configuration, which is_user_config and
        // the "userConfig: 1" line of the dump give back.
        WZParamFile file(m_path, true);
        WZParamValueGroup form("", "Specify the maths DB to load", "");
        form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
        form.add_value(WZParamValue("maths", "Name of the maths DB file.", false, false));
        file.add_value_group(form);
        return file;
    }

    void prepare(WZParamFile& file, WZParamSet& target) const
    {
        // The set learns the file's own names here, before any read. "Editor" is added to the set
        // alone, so the file has no such key: it gets a value only through a settings line such as
        // "System=Editor=vi".
        file.get_all_options(target);
        target.add_parameter(WZParamBase("Editor", "", false, false));
    }

    // The file as the program holds it after reading it and storing one
    // system value, ready to be rewritten.
    WZParamFile read_then_store(const std::string& key, const std::string& value) const
    {
        // The target set ends with this function, so a later rewrite works from what the file
        // object holds. The result of the read is dropped on purpose: the caller with an
        // unreadable file wants the refusal to come from rewrite_file.
        WZParamFile file = make_file();
        WZParamSet target;
        prepare(file, target);
        file.read_file(target);
        file.set_tag_value("System", key, value);
        return file;
    }

    // An unknown name and a known name without values both give an empty list, so an expected {}
    // does not tell the two apart.
    static std::vector<std::string> values_of(const WZParamSet& set, const std::string& name)
    {
        std::vector<std::string> values;
        if (const WZParamBase* param = set.get_param_by_name(name)) {
            for (int i = 0; i < param->get_nvalues(); ++i)
                values.push_back(param->get_value(i));
        }
        return values;
    }

    // A file an older release left in the data folder, which cannot move
    // in: a plain file stands where the configuration folder is to be made.
    // Returns its path.
    std::string leave_unmovable_file()
    {
        // Sets up both ends of a move that must fail: the old file in the data folder, and m_path
        // set to "<temp>/plain/WazeloMaths.cfg", where "plain" is a file and so can never become a
        // folder. Call it before make_file, and remove the returned path at the end of the test.
        const std::string dataDir = wzapplication()->get_data_dir();
        QDir().mkpath(QString::fromStdString(dataDir));
        const std::string old = dataDir + "/WazeloMaths.cfg";
        wztest::write_file(old, "System=Moved=no\n");
        const std::string blocked = wztest::temp_dir() + "/plain";
        wztest::write_file(blocked, "");
        m_path = blocked + "/WazeloMaths.cfg";
        return old;
    }

    // Gives the text meant for the user, or an empty string when nothing is pending, so it can be
    // added to any failure message. Texts for the system aspect are fetched directly by the tests
    // that need them.
    static std::string pending_message()
    {
        return get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectUser) : std::string();
    }

    static mode_t mode_of(const std::string& path)
    {
        // The mask drops the file type and keeps the permission bits with setuid, setgid and
        // sticky. A path that cannot be examined gives 0, which never equals the expected 0600.
        // stat follows links, so a link has to be checked for separately.
        struct stat info
        {};
        if (::stat(path.c_str(), &info) != 0)
            return 0;
        return info.st_mode & 07777;
    }

    std::string m_path;
};

// A line is split at its first '=' only: "System=LastFile=/home/u/a.zavozar" gives the name
// "System" and the value "LastFile=/home/u/a.zavozar". A settings value is then split once more,
// so "System=Editor=vi" also sets "Editor" to "vi" when the set knows that name. A well-formed
// line with an unknown name sets nothing and raises no error.
TEST_F(ConfigFileTest, ReadingLinesIntoTheSets)
{
    using Values = std::vector<std::string>;
    const struct
    {
        const char* title;
        const char* text;
        Values system;
        Values maths;
        Values editor;
    } cases[] = {
        {"comments, a blank line and two system values",
         "#comment\n\nSystem=LastFile=/home/u/a.zavozar\nSystem=NumLastFiles=5\n",
         {"LastFile=/home/u/a.zavozar", "NumLastFiles=5"},
         {},
         {}},
        {"an empty stored value is kept, an empty line value sets nothing",
         "System=LastFile=\nSystem=\n",
         {"LastFile="},
         {},
         {}},
        {"a blank before '=' makes another name", "maths = /x\n", {}, {}, {}},
        {"the line is trimmed before it is split", "  maths=/x  \n", {}, {"/x"}, {}},
        {"lines not starting with a letter are comments", "3D=yes\n-v\n;x=1\n_a=b\n", {}, {}, {}},
        {"a single value keeps its last line", "maths=/a\nmaths=/b\n", {}, {"/b"}, {}},
        {"a last line without a line feed is read", "maths=/c", {}, {"/c"}, {}},
        {"tabs and carriage returns are normalised", "System=A=1\t\r\nmaths=/d\r\n", {"A=1"}, {"/d"}, {}},
        {"a system value also feeds the parameter of its key", "System=Editor=vi\n", {"Editor=vi"}, {}, {"vi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each row replaces the whole file and builds new objects, so no value is carried over
        // from the row before.
        wztest::write_file(m_path, c.text);
        WZParamFile file = make_file();
        WZParamSet target;
        prepare(file, target);
        EXPECT_EQ(file.read_file(target), WZErrC_ok) << c.title << ": " << pending_message();
        EXPECT_EQ(values_of(target, "System"), c.system) << c.title;
        EXPECT_EQ(values_of(target, "maths"), c.maths) << c.title;
        EXPECT_EQ(values_of(target, "Editor"), c.editor) << c.title;
        EXPECT_FALSE(get_wzerror()->is_error()) << c.title;
        EXPECT_FALSE(file.needs_write()) << c.title << ": a complete read leaves nothing to write";
    }
}

TEST_F(ConfigFileTest, FileValuesReplaceOtherSourcesThenAccumulate)
{
    wztest::write_file(m_path, "System=A=1\nSystem=B=2\n");
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    // The last argument names another source than m_path. The first "System" line of the file
    // therefore drops "Old=0", while the second comes from the same source as the first and is
    // added to it: the result is A=1 and B=2.
    target.set_value("System", "Old=0", "/elsewhere.cfg");
    ASSERT_EQ(file.read_file(target), WZErrC_ok);
    EXPECT_EQ(values_of(target, "System"), (std::vector<std::string>{"A=1", "B=2"}));
}

TEST_F(ConfigFileTest, InvalidLineIsReportedAndTheRestIsStillRead)
{
    // "Foo" has no '=' at all, which makes the line invalid and not merely unknown. It is the
    // second line, hence the ":2" in the message.
    wztest::write_file(m_path, "System=A=1\nFoo\nSystem=B=2\n");
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    const int result = file.read_file(target);
    // The returned number carries a severity as well as a code. A warning for the user is
    // returned, not thrown, which is why the reading can go on to B=2.
    EXPECT_EQ(WZErrDetails::compute_severity(result), WZErrSeverityWarnUser);
    EXPECT_EQ(get_wzerror()->get_code(), WZParam::WZErrC_ParamInvalid);
    EXPECT_EQ(pending_message(), "Invalid line in " + m_path + ":2") << "Foo is no key of the file";
    EXPECT_EQ(values_of(target, "System"), (std::vector<std::string>{"A=1", "B=2"}));
}

// A damaged line may hold a cloud token: the message names the file, the
// line and the key, never what follows the key; a first word that is no key
// of the file (the letters of a wrapped token's tail, a token run into its
// key) is not shown either.
TEST_F(ConfigFileTest, AnInvalidLineIsNamedByItsKeyWithoutItsValue)
{
    const std::string token = "1//0gSecretRefreshToken-abc_DEF";
    struct Row
    {
        const char* name;
        std::string line;
        // Filled only where the first word is exactly a key of the file; the message then reads
        // "Invalid line System in <path>:3" instead of "Invalid line in <path>:3".
        std::string key; // empty: no key is shown
    };
    std::vector<Row> rows = {
        {"blank for the separators", "System GoogleRefreshToken " + token, "System"},
        {"other separators", "System:GoogleAuthToken:ya29.a0Secret", "System"},
        {"run together", "SystemGoogleRefreshToken" + token, ""},
        {"no key after System", "System " + token, "System"},
        {"a token of letters where the key was", "System ySECRETrefreshTOKENtail", "System"},
        {"a token of letters where the key was, then more", "System ySECRETrefreshTOKEN tail", "System"},
        {"a file parameter", "maths /home/u/secret.zavozar", "maths"},
        {"a key of the file run into its value", "maths" + token, ""},
    };
    // The tail of a wrapped token: letters only, of every length and case,
    // some of them a key's prefix or a key's letters in another case.
    const std::string letters = "SecretRefreshTokenTailabcDEFxyzQ";
    // Takes the last 1, 5, 9 and so on up to 29 of the 32 letters: "Q", then "FxyzQ". None is a
    // key, so no word of the line may appear in the message.
    for (size_t length = 1; length <= letters.size(); length += 4)
        rows.push_back({"letters only", letters.substr(letters.size() - length), ""});
    // A key in another case, or with one letter more, is no key: only an exact match may be shown.
    for (const std::string tail : {"system", "SYSTEM", "Maths", "mathsx", "Systemx"})
        rows.push_back({"letters only, near a key", tail, ""});
    // Whatever follows "System" is never shown: a secret of letters where
    // the key was, alone or with more after it.
    for (size_t length = 1; length <= letters.size(); length += 5) {
        // The letters are cut in two at each length, the front going into this row and the rest
        // into the next. With length 1 these are "S" and "ecretRefreshToken..." followed by " x".
        rows.push_back({"a secret after System", "System " + letters.substr(0, length), "System"});
        rows.push_back({"a secret after System, then more", "System " + letters.substr(length) + " x", "System"});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The pending error of the previous row has to go first, so that the message compared
        // below belongs to this row.
        get_wzerror()->clear_all();
        // The comment line is counted too, which puts the damaged line third.
        wztest::write_file(m_path, "System=A=1\n#comment\n" + row.line + "\n");
        WZParamFile file = make_file();
        WZParamSet target;
        prepare(file, target);
        (void)file.read_file(target);
        const std::string expected = row.key.empty() ? "Invalid line in " + m_path + ":3"
                                                     : "Invalid line " + row.key + " in " + m_path + ":3";
        EXPECT_EQ(pending_message(), expected) << row.line;
    }
}

TEST_F(ConfigFileTest, MissingFileClearsTheOwnValuesAndIsNotAnError)
{
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    // A missing file has a result of its own, distinct from WZErrC_ok and yet no error. This is
    // what lets a first start go on without a message.
    EXPECT_EQ(file.read_file(target), WZErrC_okEndOfFile);
    EXPECT_FALSE(get_wzerror()->is_error());
    EXPECT_TRUE(file.needs_write()) << "an incomplete read makes every store write";
}

TEST_F(ConfigFileTest, FileLeftInTheDataFolderIsMovedIn)
{
    const std::string dataDir = wzapplication()->get_data_dir();
    QDir().mkpath(QString::fromStdString(dataDir));
    const std::string old = dataDir + "/WazeloMaths.cfg";
    wztest::write_file(old, "System=Moved=yes\n");
    ::chmod(old.c_str(), 0644);
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    // The move is part of read_file: no other call brings the old file in, and its values are
    // there after this one read. The old copy was given mode 0644 above, so the 0600 checked below
    // shows that the move narrows it.
    ASSERT_EQ(file.read_file(target), WZErrC_ok);
    EXPECT_EQ(values_of(target, "System"), std::vector<std::string>{"Moved=yes"});
    EXPECT_EQ(wztest::read_file(m_path), "System=Moved=yes\n");
    EXPECT_EQ(mode_of(m_path), static_cast<mode_t>(0600)) << "the moved file may hold the cloud tokens";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(old)));
}

TEST_F(ConfigFileTest, FileInTheDataFolderThatCannotBeMovedEndsTheRead)
{
    // The configuration folder cannot be created (a plain file stands in its
    // place): the move's error is thrown and the old file stays where it was.
    const std::string old = leave_unmovable_file();
    // The message names the folder with a slash at its end, not the configuration file, so the
    // last part of the path is cut off here.
    const std::string blocked = m_path.substr(0, m_path.rfind('/')); // where the folder should be
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    const RaisedError raised = raised_by([&] { file.read_file(target); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.code, WZErrC_FileCreate);
    EXPECT_EQ(raised.text, "Could not create " + blocked + "/");
    EXPECT_EQ(wztest::read_file(old), "System=Moved=no\n");
    EXPECT_TRUE(values_of(target, "System").empty());
    // The data folder does not follow m_path, so the old file is removed by hand: a later test
    // that reads a missing configuration file could otherwise find it and move it in.
    std::remove(old.c_str());
}

TEST_F(ConfigFileTest, AMoveThatFailsWithoutAThrowEndsTheReadWithItsError)
{
    // Errors are returned rather than thrown: the read must still stop with
    // the move's error, not go on as if the file were missing.
    struct ReturnedErrors
    {
        // The action is a setting of the shared error object. Restoring it in the destructor puts
        // throwing back even when the test is left early; otherwise the later tests that expect a
        // throw would fail.
        ReturnedErrors() { get_wzerror()->set_action(WZErrActionReturn, WZErrSeverityError); }
        ~ReturnedErrors() { get_wzerror()->set_action(WZErrActionThrow, WZErrSeverityError); }
    } returned;
    const std::string old = leave_unmovable_file();
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    const int read = file.read_file(target);
    // Both halves of the result matter: it must count as an error, unlike the WZErrC_okEndOfFile
    // of a missing file, and it must hold the code of the failed move.
    EXPECT_TRUE(iswzerr(read)) << read;
    EXPECT_EQ(WZErrDetails::compute_code(read), WZErrC_FileCreate);
    EXPECT_EQ(wztest::read_file(old), "System=Moved=no\n");
    EXPECT_TRUE(values_of(target, "System").empty());
    std::remove(old.c_str());
}

TEST_F(ConfigFileTest, RewriteKeepsCommentsUnknownAndUnreadableLinesInOrder)
{
    // The mix is deliberate: a carriage return to be kept, lines that are not the file's own,
    // settings lines on both sides of them, and a last line without a line feed.
    wztest::write_file(m_path, "# first comment\r\n"
                               "; second comment\n"
                               "\n"
                               "System=LastFile=/a\n"
                               "Unknown=1\n"
                               "Broken line\n"
                               "maths = /x\n"
                               "System=NumLastFiles=5\n"
                               "maths=/db.zavozar");
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    file.read_file(target);
    // "Broken line" leaves a warning from the read. It is cleared so that a message shown below
    // comes from the store or the rewrite.
    get_wzerror()->clear_all();
    ASSERT_EQ(file.set_tag_value("System", "NumLastFiles", "6"), WZErrC_ok);
    EXPECT_TRUE(file.needs_write());
    ASSERT_EQ(file.rewrite_file(), WZErrC_ok) << pending_message();
    // Kept lines come first, in their order and with their own line ends; the parameter lines
    // follow, "System" before "maths". NumLastFiles changes from 5 to 6 in its place after
    // LastFile, and the last line gains its line feed. The line "maths = /x" gave no value and is
    // not written back.
    EXPECT_EQ(wztest::read_file(m_path), "# first comment\r\n"
                                         "; second comment\n"
                                         "\n"
                                         "Unknown=1\n"
                                         "Broken line\n"
                                         "System=LastFile=/a\n"
                                         "System=NumLastFiles=6\n"
                                         "maths=/db.zavozar\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path + ".tmp")));
    EXPECT_EQ(mode_of(m_path), static_cast<mode_t>(0600));
}

TEST_F(ConfigFileTest, RewrittenFileReadsTheValuesTheFileGave)
{
    // A name's value lives in its own lines: only those are replaced by the
    // rewrite, so only they may give it. A value of any other line (an
    // unknown name, the other parameter, a settings line naming the file's
    // own parameter) would come from another line once the rewrite has moved
    // the parameter lines after the kept ones.
    using namespace std::string_literals;
    using Values = std::vector<std::string>;
    const struct
    {
        const char* name;
        // A std::string, because one row holds zero bytes: with the s suffix the literal keeps its
        // full length, while a plain C string would end at the first zero and lose the rest of the
        // line.
        std::string text;
        Values system;
        Values maths;
        Values editor;
    } rows[] = {
        {"an unknown name whose value names the database parameter",
         "maths=ms/a=htd\r\n/d\r\nmat+s=maths=/d\r\n",
         {},
         {"ms/a=htd"},
         {}},
        {"a line cut by a zero byte after the database line", "maths=/e\ntes=maths=/\x06\0\0d\r\n"s, {}, {"/e"}, {}},
        {"the database value repeating its own name", "maths=maths=/d\r\n", {}, {"maths=/d"}, {}},
        {"a settings line naming the database parameter", "maths=/a\nSystem=maths=/b\n", {"maths=/b"}, {"/a"}, {}},
        {"a settings line naming the settings parameter", "System=System=x\n", {"System=x"}, {}, {}},
        {"only settings lines feed the main set, in their order",
         "System=Editor=emacs\nFoo=Editor=vi\nmaths=Editor=ed\nSystem=Editor=vim\n",
         {"Editor=emacs", "Editor=vim"},
         {"Editor=ed"},
         {"vim"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::write_file(m_path, row.text);
        // The first pass reads the text of the row and rewrites it; the second reads what the
        // first left on disk. Both must give the same values. In the row with "maths=/a" and
        // "System=maths=/b", the rewrite puts the settings line first, and "maths" must still be
        // "/a" in both passes.
        for (const char* pass : {"read", "read after the rewrite"}) {
            SCOPED_TRACE(pass);
            WZParamFile file = make_file();
            WZParamSet target;
            prepare(file, target);
            EXPECT_EQ(file.read_file(target), WZErrC_ok) << pending_message();
            EXPECT_EQ(values_of(target, "System"), row.system);
            EXPECT_EQ(values_of(target, "maths"), row.maths);
            EXPECT_EQ(values_of(target, "Editor"), row.editor);
            ASSERT_EQ(file.rewrite_file(), WZErrC_ok) << pending_message();
        }
    }
}

TEST_F(ConfigFileTest, RewriteOfAMissingFileCreatesItOwnerOnly)
{
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    // The read finds no file, and that does not block the rewrite below: an absent file has no
    // values to lose, unlike one that exists but cannot be read.
    file.read_file(target);
    ASSERT_EQ(file.set_tag_value("System", "GoogleAuthToken", "t0ken"), WZErrC_ok);
    ASSERT_EQ(file.rewrite_file(), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(m_path), "System=GoogleAuthToken=t0ken\n");
    EXPECT_EQ(mode_of(m_path), static_cast<mode_t>(0600));
}

TEST_F(ConfigFileTest, LeftoverWideTmpCopyIsNarrowedBeforeUse)
{
    // The leftover has both old content and, after the chmod, a mode others can read. Neither may
    // reach the final file, which takes its content and mode from the copy renamed into place.
    wztest::write_file(m_path + ".tmp", "stale\n");
    ::chmod((m_path + ".tmp").c_str(), 0644);
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    file.read_file(target);
    file.set_tag_value("System", "A", "1");
    ASSERT_EQ(file.rewrite_file(), WZErrC_ok);
    EXPECT_EQ(mode_of(m_path), static_cast<mode_t>(0600));
    EXPECT_EQ(wztest::read_file(m_path), "System=A=1\n");
}

TEST_F(ConfigFileTest, TmpCopyThatCannotBeCreatedLeavesTheFileAlone)
{
    wztest::write_file(m_path, "System=A=1\n");
    // A folder at the name of the copy makes its creation fail for root as well, which a
    // permission bit would not.
    QDir().mkpath(QString::fromStdString(m_path + ".tmp"));
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    file.read_file(target);
    file.set_tag_value("System", "A", "2");
    const int result = file.rewrite_file();
    // Only a warning, so it is returned and not thrown, and its text is in the system aspect, not
    // the one pending_message shows. The file still holds A=1: nothing is written to it before the
    // copy exists.
    EXPECT_EQ(WZErrDetails::compute_severity(result), WZErrSeverityWarning);
    EXPECT_EQ(get_wzerror()->get_code(), WZErrC_FileCreate);
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Could not create the file " + m_path + ".tmp");
    EXPECT_EQ(wztest::read_file(m_path), "System=A=1\n");
}

TEST_F(ConfigFileTest, TmpCopyThatCannotReplaceTheFileIsThrownAndRemoved)
{
    // A folder in the file's place: the copy is written but cannot be renamed
    // over it. The failure is an error (thrown); as for every durable write,
    // the copy does not stay behind.
    QDir().mkpath(QString::fromStdString(m_path));
    WZParamFile file = make_file();
    WZParamSet target;
    prepare(file, target);
    file.read_file(target);
    // Reading a folder is not what is tested here, so whatever it left pending is cleared before
    // the rename is tried.
    get_wzerror()->clear_all();
    ASSERT_EQ(file.set_tag_value("System", "A", "1"), WZErrC_ok);
    const RaisedError raised = raised_by([&] { file.rewrite_file(); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.code, WZErrC_FileRename);
    EXPECT_EQ(raised.text, "Could not rename " + m_path + ".tmp to " + m_path);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_path)).isDir());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_path + ".tmp")));
}

TEST_F(ConfigFileTest, ALinkAtTheTmpCopyIsNeverFollowed)
{
    const std::string victim = wztest::temp_dir() + "/victim";
    wztest::write_file(victim, "precious\n");
    wztest::write_file(m_path, "System=A=1\n");
    // Opening the copy through this link would overwrite the victim, and renaming it would put the
    // link in the place of the configuration file. The checks below cover both: the victim's
    // content, and that m_path is no link.
    ASSERT_EQ(::symlink(victim.c_str(), (m_path + ".tmp").c_str()), 0);
    WZParamFile file = read_then_store("A", "2");
    ASSERT_EQ(file.rewrite_file(), WZErrC_ok) << pending_message();
    EXPECT_EQ(wztest::read_file(victim), "precious\n");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(m_path)).isSymLink());
    EXPECT_EQ(wztest::read_file(m_path), "System=A=2\n");
    EXPECT_EQ(mode_of(m_path), static_cast<mode_t>(0600));
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadIsNeverRewritten)
{
    const std::string kept = "System=GoogleRefreshToken=1//refresh\nSystem=A=1\n";
    wztest::write_file(m_path, kept);
    // Readable by nobody but root: root itself runs the steps as another
    // user, in a child, in a folder that user may write.
    ASSERT_EQ(::chmod(m_path.c_str(), 0), 0);
    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    // The folder is opened to everyone so that the other user could create the copy and rename it.
    // The refusal can then come only from the unreadable file, not from a folder that cannot be
    // written.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Search permission for others lets the child pass through this folder to the file without
    // being able to list it.
    ASSERT_EQ(::chmod(wztest::root_dir().c_str(), 0711), 0);
    // Returns a number instead of asserting, because it may run in a child process, whose test
    // failures would not reach the parent. 0 means that the rewrite was refused with exactly this
    // warning, 1 anything else.
    auto steps = [&] {
        WZParamFile file = read_then_store("A", "2");
        const int result = file.rewrite_file();
        const bool warned = WZErrDetails::compute_severity(result) == WZErrSeverityWarning
                            && get_wzerror()->get_details(WZErrAspectSystem)
                                   == "Could not read " + m_path
                                          + "; it was not rewritten, so the values it holds are kept.";
        return warned ? 0 : 1;
    };
    int outcome = 0;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is changed first: once the user id is given up, the process no longer has
            // the right to change its group.
            const int gotUser = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(gotUser ? steps() : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code carries the outcome: 0 or 1 from the steps, 2 when the child could not
        // change its user. 3 stands for a child that did not exit normally, such as one ended by a
        // signal.
        outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    } else {
        outcome = steps();
    }
    ASSERT_NE(outcome, 2) << "could not run as another user";
    EXPECT_EQ(outcome, 0) << "the rewrite was not refused with its warning";
    // The owner needs the read permission back before the content can be compared, unless the test
    // runs as root.
    ASSERT_EQ(::chmod(m_path.c_str(), 0600), 0);
    EXPECT_EQ(wztest::read_file(m_path), kept);
}

TEST_F(ConfigFileTest, CopiesAssignmentAndDump)
{
    WZParamFile file = make_file();
    WZParamFile copy(file);
    EXPECT_TRUE(copy == file);
    EXPECT_EQ(copy.get_name(), m_path);
    EXPECT_TRUE(copy.is_user_config());

    // Starts with another name and without the user flag, so that the name found after the
    // assignment must have come from it. The copy constructor above gives an equal object; the
    // assignment does not, since equality also covers the grammar.
    WZParamFile other("/elsewhere.cfg", false);
    other = file;
    EXPECT_EQ(other.get_name(), m_path);
    EXPECT_FALSE(other == file) << "assignment leaves the grammar behind";

    std::ostringstream out;
    out << file;
    // rfind with position 0 can match only at the start, so this tests a prefix: the head of the
    // dump is fixed, and what follows "Base Class" is left open.
    EXPECT_EQ(out.str().rfind("WZParamFile\n fileName:   " + m_path + "\n userConfig: 1\n Base Class\n", 0), 0u)
        << out.str();
}

} // namespace
