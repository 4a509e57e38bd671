// The parameter store: parsing the configuration file and the command line,
// the printed pages, and the system values that persist between runs. The
// last tests run the real program for its built-in pages.
#include "LibCore/error/wzerror.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamerrhandler.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps an argument vector alive for a store, which does not copy it.
struct Arguments
{
    // The pointers lead into the strings of this very object. Neither text nor the object itself
    // may be copied, moved or resized while the pointers are in use, and the object must outlive
    // the store that was given them.
    explicit Arguments(const std::vector<std::string>& args)
        : text(args)
    {
        for (std::string& arg : text)
            pointers.push_back(&arg[0]);
        // Closes the vector with a null pointer, as C does for argv; argc() counts the strings
        // only and leaves it out.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(text.size()); }
    char** argv() { return pointers.data(); }

    std::vector<std::string> text;
    std::vector<char*> pointers;
};

class ParamStoreTest : public ::testing::Test
{
protected:
    // temp_dir() gives a different folder at each call, so every test starts without a
    // configuration file and cannot see that of another. Only the path is set here; the file
    // appears when a test or a store writes it.
    void SetUp() override { m_path = wztest::temp_dir() + "/WazeloMaths.cfg"; }
    void TearDown() override { get_wzerror()->clear_all(); }

    // A store set up as the program sets up its own, on a configuration file
    // in a temp folder; the database value is bound to m_mathsDB.
    std::unique_ptr<WZParam> make_store(Arguments& args, const std::string& vendor = "Wazelo",
                                        const std::string& date = "02-Nov-2022")
    {
        std::unique_ptr<WZParam> store(new WZParam(args.argc(), args.argv(), "WazeloMaths", "2.0.0",
                                                   "Maths Tutorials and Exercises", vendor, "The authors", date,
                                                   "WazeloMaths-2.0.0", "WazeloMaths-2-0-0-8"));
        WZParamCmdLine cmdline;
        cmdline.add_help_options();
        cmdline.add_version_options();
        WZParamFile config(m_path, true);
        WZParamValueGroup form("", "Specify the maths DB to load", "");
        form.add_option_group(WZParamOptionGroup("DB", "Options for standard database mode."));
        form.add_value(WZParamValue("maths", "Name of the maths DB file.", m_mathsDB, false));
        // The same form goes to the command line and to the configuration file. "maths" may thus
        // come from either, and both end up in m_mathsDB.
        cmdline.add_value_group(form);
        config.add_value_group(form);
        store->set_cmdline(cmdline);
        store->add_config_file(config);
        return store;
    }

    // A store of a one-argument run that has parsed the given file text
    // (null: no file).
    std::unique_ptr<WZParam> parsed_store(const char* fileText)
    {
        // A null text leaves an existing file as it is, which lets a test open a second store on
        // what the first one wrote.
        if (fileText)
            wztest::write_file(m_path, fileText);
        // Uses the fixture's argument vector and not a local one, because the returned store goes
        // on pointing to it after this method has ended.
        auto store = make_store(m_plainRun);
        // EXPECT and not ASSERT: the fatal kind returns without a value, which a method with a
        // result does not allow.
        EXPECT_EQ(store->parse(nullptr), WZErrC_ok);
        return store;
    }

    // Takes the usage text from the store itself, so tests that look for it inside a larger output
    // need not repeat its wording.
    static std::string usage_of(WZParam& store)
    {
        std::ostringstream usage;
        store.display_usage(usage);
        return usage.str();
    }

    // Tells whether the file was replaced. A rewrite goes through a new file beside the old one,
    // so the two have different inode numbers. Compare across one rewrite at a time, since a
    // number given up earlier may be used again. 0 means that the file could not be examined.
    static ino_t inode_of(const std::string& path)
    {
        struct stat info
        {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    std::string m_path;
    // Bound to the stores built here; as a member it outlives the stores that the tests hold as
    // locals.
    std::string m_mathsDB;
    Arguments m_plainRun{{"WazeloMaths"}};
};

TEST_F(ParamStoreTest, ErrorCodesAreRegisteredInOrderWithTheirMessages)
{
    const struct
    {
        int code;
        const char* name;
        const char* message;
    } codes[] = {
        {WZParam::WZErrC_ParamAmbiguous, "WZErrC_ParamAmbiguous", "Ambiguous parameter specification."},
        {WZParam::WZErrC_ParamInvalid, "WZErrC_ParamInvalid", "Invalid parameter specification."},
        {WZParam::WZErrC_ParamMissing, "WZErrC_ParamMissing", "Missing parameter."},
        {WZParam::WZErrC_okNotHandled, "WZErrC_okNotHandled",
         "The supplied parameter was not handled in this context."},
    };
    // The codes are handed out one after the other, so row i must be the first code plus i. A code
    // added to the table needs this bound raised as well.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(codes[i].code, WZParam::WZErrC_ParamAmbiguous + i);
        EXPECT_EQ(get_wzerror()->get_code(codes[i].code).get_name(), codes[i].name);
        EXPECT_EQ(get_wzerror()->get_code(codes[i].code).get_description(), codes[i].message);
    }
    EXPECT_GT(WZParam::WZErrC_ParamAmbiguous, WZErrC_EnvVar) << "after the core codes";
}

TEST_F(ParamStoreTest, ProgramNameAndFolderFromTheFirstArgument)
{
    // The folder is everything up to the last slash or backslash, and "./" when there is none. The
    // name is what follows, without ".exe".
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"tool", "./", "tool"},
        {"/usr/bin/tool.exe", "/usr/bin/", "tool"},
        {"C:\\apps\\tool.exe", "C:\\apps\\", "tool"},
        {"./run/prog", "./run/", "prog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arguments args({c.path, "-v"});
        WZParam store(args.argc(), args.argv(), "", "1", "", "", "", "", "", "");
        EXPECT_EQ(store.get_exe_path(), c.folder) << c.path;
        EXPECT_EQ(store.get_program_name(), c.name) << c.path;
        // A blank follows each argument, the last one too.
        EXPECT_EQ(store.get_commandline(), std::string(c.path) + " -v ");
    }
    Arguments args({"/usr/bin/tool"});
    // A name passed to the constructor goes before the one taken from the path.
    WZParam named(args.argc(), args.argv(), "Given", "1", "", "", "", "", "", "");
    EXPECT_EQ(named.get_program_name(), "Given");

    // The copy belongs to the caller: each string and the array itself are separate allocations.
    // There is one argument here, so one string and the array are freed.
    char** copy = named.clone_argv();
    EXPECT_STREQ(copy[0], "/usr/bin/tool");
    EXPECT_NE(copy[0], args.argv()[0]);
    delete[] copy[0];
    delete[] copy;
}

TEST_F(ParamStoreTest, ParseReadsTheFileThenTheCommandLineAndAssigns)
{
    wztest::write_file(m_path, "maths=/from/config.zavozar\nSystem=LastFile=/a\n");
    // "-extra-args" supplies no value for maths, so the one from the file stands.
    Arguments none({"WazeloMaths", "-extra-args"});
    auto store = make_store(none);
    EXPECT_EQ(store->parse(nullptr), WZErrC_ok);
    EXPECT_EQ(m_mathsDB, "/from/config.zavozar");
    EXPECT_EQ(store->get_system_value("LastFile"), "/a");
    EXPECT_EQ(store->get_value("maths"), "/from/config.zavozar");
    EXPECT_EQ(store->get_nvalues("maths"), 1);
    // An unknown name is not an error; it reads as an empty text with no values.
    EXPECT_EQ(store->get_value("NoSuch"), "");
    EXPECT_EQ(store->get_nvalues("NoSuch"), 0);

    Arguments given({"WazeloMaths", "/given.zavozar"});
    // Reads the same file and writes to the same m_mathsDB. The file sets maths first, then the
    // command line, being another source, replaces it.
    auto second = make_store(given);
    EXPECT_EQ(second->parse(nullptr), WZErrC_ok);
    EXPECT_EQ(m_mathsDB, "/given.zavozar") << "the command line replaces the file's value";
}

TEST_F(ParamStoreTest, BadArgumentPrintsErrorAndUsageAndStartUpGoesOn)
{
    wztest::write_file(m_path, "System=LastFile=/a\n");
    Arguments args({"WazeloMaths", "-z"});
    auto store = make_store(args);
    std::ostringstream out;
    // A bad argument does not make parse() fail. The handler prints the user text and the usage,
    // takes the record away, and what the file supplied remains available.
    EXPECT_EQ(store->parse(&out), WZErrC_ok);
    EXPECT_EQ(out.str(), "Error: Invalid option -z\n\n" + usage_of(*store));
    EXPECT_FALSE(get_wzerror()->is_error()) << "the handler took the error";
    EXPECT_EQ(store->get_system_value("LastFile"), "/a");

    // Two paths are one too many for the form, so there is an error to report here, and the null
    // stream must be coped with.
    Arguments quiet({"WazeloMaths", "/a", "/b"});
    auto silent = make_store(quiet);
    EXPECT_EQ(silent->parse(nullptr), WZErrC_ok) << "without a stream nothing is printed";
}

TEST_F(ParamStoreTest, ErrorHandlerLeavesEveryOtherErrorToTheNextHandler)
{
    std::ostringstream out;
    WZParamErrHandler handler("USAGE", &out, true, false, true, false);
    const struct
    {
        int code;
        WZErrSeverity severity;
    } others[] = {
        {WZParam::WZErrC_ParamInvalid, WZErrSeverityWarning},
        {WZParam::WZErrC_ParamMissing, WZErrSeverityWarnUser},
        {WZErrC_FileCreate, WZErrSeverityWarnUser},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.code);
        WZErrDetails record;
        record.set_code(other.code);
        record.set_severity(other.severity);
        // Handing back the record's own value means that it was not dealt with, so it passes on to
        // the next handler.
        EXPECT_EQ(handler.handle(record), record.get_value());
    }
    EXPECT_EQ(out.str(), "");
}

TEST_F(ParamStoreTest, BadConfigurationLineIsPrintedAndTheRestIsRead)
{
    wztest::write_file(m_path, "Foo\nSystem=LastFile=/a\n");
    Arguments args({"WazeloMaths", "/db.zavozar"});
    auto store = make_store(args);
    std::ostringstream out;
    EXPECT_EQ(store->parse(&out), WZErrC_ok);
    EXPECT_EQ(out.str(), "Error: Invalid line in " + m_path + ":1\n\n" + usage_of(*store)) << "Foo is no key";
    EXPECT_EQ(store->get_system_value("LastFile"), "/a");
    EXPECT_EQ(m_mathsDB, "/db.zavozar");
}

TEST_F(ParamStoreTest, SystemValueWrittenByOneRunIsReadByTheNext)
{
    {
        // This store lives in a block of its own, so the next one can know the values only from
        // the file.
        auto store = parsed_store(nullptr);
        EXPECT_EQ(store->get_system_value("LastFile"), "");
        EXPECT_FALSE(store->is_system_value_set("LastFile"));
        EXPECT_EQ(store->set_system_value("LastFile", "/home/u/a.zavozar;"), WZErrC_ok);
        // An empty value is stored as "Empty=". Both it and a key that was never stored read as
        // "", and only is_system_value_set() tells them apart.
        EXPECT_EQ(store->set_system_value("Empty", ""), WZErrC_ok);
        EXPECT_EQ(store->get_system_value("LastFile"), "/home/u/a.zavozar;");
        EXPECT_TRUE(store->is_system_value_set("Empty"));
        EXPECT_FALSE(store->is_system_value_set("Other"));
    }
    auto next = parsed_store(nullptr);
    EXPECT_EQ(next->get_system_value("LastFile"), "/home/u/a.zavozar;");
    EXPECT_TRUE(next->is_system_value_set("Empty"));
    EXPECT_EQ(next->get_system_value("Empty"), "");
    // Each key has its own line in the order of storing, and the semicolon at the end of the path
    // is kept.
    EXPECT_EQ(wztest::read_file(m_path), "System=LastFile=/home/u/a.zavozar;\nSystem=Empty=\n");
}

TEST_F(ParamStoreTest, OnlyANewOrChangedValueRewritesTheFileAfterACompleteRead)
{
    auto store = parsed_store("# settings\nSystem=NumLastFiles=5\n");

    // A rewrite replaces the file, so an equal inode number shows that none took place, which
    // comparing the contents could not.
    const ino_t original = inode_of(m_path);
    EXPECT_EQ(store->set_system_value("NumLastFiles", "5"), WZErrC_ok);
    EXPECT_EQ(inode_of(m_path), original) << "an unchanged value leaves the file alone";

    EXPECT_EQ(store->set_system_value("NumLastFiles", "6"), WZErrC_ok);
    const ino_t rewritten = inode_of(m_path);
    EXPECT_NE(rewritten, original);
    // Only the line of the changed key differs; the comment line is carried over.
    EXPECT_EQ(wztest::read_file(m_path), "# settings\nSystem=NumLastFiles=6\n");

    // Stored again at every start (the autosave switch): the same bytes are
    // not written again, whatever was changed before.
    EXPECT_EQ(store->set_system_value("NumLastFiles", "6"), WZErrC_ok);
    EXPECT_EQ(inode_of(m_path), rewritten) << "a value stored again leaves the file alone";
    EXPECT_EQ(store->set_system_value("AutoSave", "1"), WZErrC_ok);
    EXPECT_EQ(store->set_system_value("AutoSave", "1"), WZErrC_ok);
    // Read after two stores of the same value, so this number alone proves only that the key was
    // added. The third store below shows that a repeated value leaves the file alone.
    const ino_t added = inode_of(m_path);
    EXPECT_NE(added, rewritten);
    EXPECT_EQ(store->set_system_value("AutoSave", "1"), WZErrC_ok);
    EXPECT_EQ(inode_of(m_path), added);
    EXPECT_EQ(wztest::read_file(m_path), "# settings\nSystem=NumLastFiles=6\nSystem=AutoSave=1\n");
}

TEST_F(ParamStoreTest, UnchangedFileOpenToOthersIsStillClosedToThem)
{
    auto store = parsed_store("System=A=1\n");
    EXPECT_EQ(store->set_system_value("A", "2"), WZErrC_ok);
    // Opens the file to other users behind the store's back. The next call stores the value
    // already held, so there are no new bytes to write, and still the mode has to be put right.
    ASSERT_EQ(::chmod(m_path.c_str(), 0644), 0);
    EXPECT_EQ(store->set_system_value("A", "2"), WZErrC_ok);
    struct stat info
    {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the cloud tokens it may hold are the owner's only";
    EXPECT_EQ(wztest::read_file(m_path), "System=A=2\n");
}

TEST_F(ParamStoreTest, KeyStoredTwiceInTheFileIsReplacedInBothLines)
{
    auto store = parsed_store("System=K=1\nSystem=X=2\nSystem=K=3\n");
    // Reading takes the first K, but storing changes every K. Were only one line rewritten, the
    // file would hold two different values for the same key.
    EXPECT_EQ(store->get_system_value("K"), "1") << "the first entry wins";
    EXPECT_EQ(store->set_system_value("K", "9"), WZErrC_ok);
    EXPECT_EQ(store->get_system_value("K"), "9");
    EXPECT_EQ(wztest::read_file(m_path), "System=K=9\nSystem=X=2\nSystem=K=9\n");
}

TEST_F(ParamStoreTest, UnreadableOldLineDoesNotStopLaterStores)
{
    auto store = parsed_store("Foo\nSystem=A=1\n");
    // "Foo" cannot be read as a setting, yet it is carried over as it stands when the file is
    // rewritten.
    EXPECT_EQ(store->set_system_value("B", "2"), WZErrC_ok);
    // The second store has to find the line that the first one added: B appears once, with 3, and
    // not as two lines.
    EXPECT_EQ(store->set_system_value("B", "3"), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(m_path), "Foo\nSystem=A=1\nSystem=B=3\n");
}

TEST_F(ParamStoreTest, FailedRewriteIsReportedAndTheValueKeptInMemory)
{
    auto store = parsed_store(nullptr);
    // A folder under the name of the temporary file keeps that file from being created. This works
    // for any user, whereas removed permissions would not stop root.
    QDir().mkpath(QString::fromStdString(m_path + ".tmp"));
    const int result = store->set_system_value("A", "1");
    EXPECT_EQ(WZErrDetails::compute_severity(result), WZErrSeverityWarning);
    EXPECT_EQ(get_wzerror()->get_code(), WZErrC_FileCreate);
    // Memory is changed although the file could not be written, so the running program goes on
    // with the new value; it is only missing at the next start.
    EXPECT_EQ(store->get_system_value("A"), "1");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
}

TEST_F(ParamStoreTest, KeysAndValuesThatWouldChangeTheFileLayoutAreRefused)
{
    auto store = parsed_store("System=Kept=1\n");
    // The file has one setting per line with '=' behind the key. "/share\nSystem=Editor=..." would
    // be read back as a second setting named Editor, and the key "Editor=x" with value y as Editor
    // with value x=y. Text that reading would alter is refused too, since it could not come back
    // as it was stored.
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"CloudShareDir", "/share\nSystem=Editor=rm -rf ~"},
        {"CloudShareDir", "/share\rEditor=x"},
        {"Editor=x", "y"},
        {"Bad\nSystem", "x"},
        {"Bad\rKey", "x"},
        {"System", "Editor=x"},
        {"", "x"},
        // The reader trims lines and turns tabs into blanks.
        {"Trimmed", " leading blank"},
        {"Trimmed", "trailing blank "},
        {"Trimmed", "a\ttab"},
        {"Trimmed", "\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared for each row, so the code checked below belongs to this call and not to an
        // earlier refusal.
        get_wzerror()->clear_all();
        const int result = store->set_system_value(c.key, c.value);
        EXPECT_EQ(WZErrDetails::compute_severity(result), WZErrSeverityWarning) << c.key;
        EXPECT_EQ(get_wzerror()->get_code(), WZParam::WZErrC_ParamInvalid) << c.key;
    }
    // A refusal leaves both the file and memory untouched, unlike a failed write, after which
    // memory keeps the new value.
    EXPECT_EQ(wztest::read_file(m_path), "System=Kept=1\n");
    EXPECT_EQ(store->get_value("Editor"), "");
    EXPECT_EQ(store->get_nvalues("System"), 1);
    EXPECT_EQ(store->get_system_value("CloudShareDir"), "");
    EXPECT_EQ(store->get_system_value("Trimmed"), "");
}

TEST_F(ParamStoreTest, StoringWithoutAUsableConfigurationFileIsAWarning)
{
    Arguments args({"WazeloMaths"});
    // This store was never given a configuration file. Storing a value warns, but writing the
    // configuration counts as success, as there is nothing to write.
    WZParam bare(args.argc(), args.argv(), "WazeloMaths", "1", "", "", "", "", "", "");
    EXPECT_TRUE(iswzwarn(bare.set_system_value("A", "1")));
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "No user config file set.");
    EXPECT_EQ(bare.write_user_config(), WZErrC_ok);

    get_wzerror()->clear_all();
    auto store = make_store(args);
    // The system parameter is available only once parse() has run. Until then storing fails,
    // changes nothing in memory and creates no file.
    EXPECT_TRUE(iswzwarn(store->set_system_value("A", "1"))) << "before parse";
    EXPECT_EQ(get_wzerror()->get_details(WZErrAspectSystem), "Could not get the system parameters.");
    EXPECT_EQ(store->get_system_value("A"), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
}

TEST_F(ParamStoreTest, DumpNeverShowsTheCloudTokens)
{
    // This token comes in as an argument, so it could show up in the dump twice: as a value and in
    // the text of the command line.
    Arguments args({"WazeloMaths", "--System", "GoogleRefreshToken=argument-secret"});
    auto store = make_store(args);
    ASSERT_EQ(store->parse(nullptr), WZErrC_ok);
    ASSERT_EQ(store->set_system_value("GoogleAuthToken", "ya29.secret"), WZErrC_ok);
    ASSERT_EQ(store->set_system_value("GoogleRefreshToken", "1//refresh-secret"), WZErrC_ok);
    ASSERT_EQ(store->set_system_value("GoogleAuthExpires", "3600"), WZErrC_ok);
    std::ostringstream out;
    out << *store;
    // All three tokens contain "secret", so one search covers them wherever they might be printed.
    // The expiry time is no token and must stay readable.
    EXPECT_EQ(out.str().find("secret"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("GoogleAuthExpires=3600"), std::string::npos);
    // Masking concerns the printed text only; the stored value is intact.
    EXPECT_EQ(store->get_system_value("GoogleAuthToken"), "ya29.secret");
}

TEST_F(ParamStoreTest, VersionManTagAndReleasePages)
{
    Arguments args({"WazeloMaths"});
    auto store = make_store(args);
    std::ostringstream version;
    store->display_version(version);
    EXPECT_EQ(version.str(), "WazeloMaths 2.0.0\n"
                             "\n"
                             "  Build Tag:  WazeloMaths-2-0-0-8\n"
                             "  Build Date: 02-Nov-2022\n"
                             "\n"
                             "Copyright (c) 2022 Wazelo\n"
                             "\n"
                             "Written by The authors\n");

    auto shortDate = make_store(args, "Vendor", "22");
    std::ostringstream shortVersion;
    shortDate->display_version(shortVersion);
    EXPECT_NE(shortVersion.str().find("\nCopyright (c)  Vendor\n"), std::string::npos) << shortVersion.str();

    std::ostringstream tag;
    store->display_tag(tag);
    EXPECT_EQ(tag.str(), "WazeloMaths-2-0-0-8\n");
    std::ostringstream release;
    store->display_release(release);
    EXPECT_EQ(release.str(), "WazeloMaths-2.0.0\n");

    std::ostringstream man;
    store->display_manpg(man);
    // The usage text is embedded as it stands and the path is that of the configuration file, so
    // both are inserted from their source and not written out here.
    EXPECT_EQ(man.str(), "NAME\n"
                         "        WazeloMaths - Maths Tutorials and Exercises\n"
                         "\n"
                         "SYNOPSIS\n"
                             + usage_of(*store)
                             + "\n"
                               "DESCRIPTION\n"
                               "\n"
                               "\n"
                               "FILES\n"
                               "\n"
                               "    "
                             + m_path
                             + "\n"
                               "\n"
                               "AUTHORS\n"
                               "        The authors\n"
                               "\n"
                               "COPYRIGHT\n"
                               "        Copyright (c) 2022 Wazelo\n"
                               "\n"
                               "WazeloMaths  2.0.0 (WazeloMaths-2-0-0-8) 02-Nov-2022\n");

    std::ostringstream none;
    // This store has not parsed a command line, so no page is marked as chosen and nothing is
    // printed.
    EXPECT_EQ(store->parse_standard(none), WZErrC_ok) << "no page was asked for";
    EXPECT_EQ(none.str(), "");
}

// The real program, run in this test's private HOME and XDG folders.
struct ProgramRun
{
    int status;
    std::string out;
    std::string err;
};

ProgramRun run_program(const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromUtf8(WZTEST_PROGRAM), arguments);
    // Waits at most a minute, the time being in milliseconds.
    const bool finished = process.waitForFinished(60000);
    // A timeout, a failed start or a crash gives -1, so it cannot be mistaken for an exit with 0.
    ProgramRun run{finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    return run;
}

TEST_F(ParamStoreTest, ProgramPrintsItsBuiltInPagesAndEndsWithZero)
{
    const ProgramRun version = run_program({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    // The build date is the sources' own (a day, a month's name, a year).
    EXPECT_TRUE(QRegularExpression("^WazeloMaths 2\\.0\\.0\n\n  Build Tag:  WazeloMaths-2-0-0-8\n  Build Date: "
                                   "[0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}\n")
                    .match(QString::fromStdString(version.out))
                    .hasMatch())
        << version.out;
    EXPECT_EQ(run_program({"-v"}).out, version.out);

    const ProgramRun help = run_program({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    // Ties the grammar built by make_store() to that of the real program: a form added to only one
    // of them makes this fail.
    EXPECT_EQ(help.out, usage_of(*make_store(m_plainRun))) << "the usage text of the program's grammar";
    EXPECT_EQ(run_program({"-h"}).out, help.out);
    // --tag, --release and --System are accepted but kept out of the usage text; two of them are
    // looked for here.
    EXPECT_EQ(help.out.find("--tag"), std::string::npos);
    EXPECT_EQ(help.out.find("System"), std::string::npos);

    const ProgramRun tag = run_program({"--tag"});
    EXPECT_EQ(tag.status, 0);
    EXPECT_EQ(tag.out, "WazeloMaths-2-0-0-8\n");
    // The extra argument must not disturb the page: the output is the release line alone, without
    // an error text.
    const ProgramRun release = run_program({"--release", "-extra-args"});
    EXPECT_EQ(release.status, 0);
    EXPECT_EQ(release.out, "WazeloMaths-2.0.0\n");

    const ProgramRun man = run_program({"--man"});
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(
        man.out.rfind("NAME\n        WazeloMaths - Maths Tutorials and Exercises\n\nSYNOPSIS\n" + help.out + "\n", 0),
        0u)
        << man.out;
    EXPECT_NE(man.out.find("/WazeloMaths.cfg\n"), std::string::npos);
}

TEST_F(ParamStoreTest, ProgramGivenABadArgumentPrintsTheErrorAndTheUsage)
{
    const ProgramRun help = run_program({"-h"});
    // A bad command line is no failure: start-up goes on and opens the
    // main window, so the program is still running once it has printed.
    const std::string expected = "Error: Invalid option -z\n\n" + help.out;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program open its main window on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(WZTEST_PROGRAM), {"-z"});
    std::string out;
    // Output may arrive in pieces, so reading goes on until the expected length is reached. It
    // also ends when nothing comes for a minute or the program exits, and the comparison then
    // shows what is missing.
    while (out.size() < expected.size() && process.waitForReadyRead(60000))
        out += process.readAllStandardOutput().toStdString();
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(process.waitForFinished(1000)) << process.readAllStandardError().toStdString();
    // The program would not end by itself; it is stopped and waited for before the QProcess goes
    // out of scope.
    process.kill();
    process.waitForFinished(10000);
}

} // namespace

TEST_F(ParamStoreTest, AValuePassedInsideAKeyIsNeverEchoed)
{
    auto store = parsed_store("");
    // Each key has a value attached behind '=' or a line break, and all three are refused. The
    // message may name the key only up to that character, because error texts are shown and logged
    // where a token must not appear.
    for (const char* key : {"GoogleAuthToken=s3cr3t", "GoogleAuthToken\ns3cr3t", "GoogleAuthToken\rs3cr3t"}) {
        get_wzerror()->clear_all();
        EXPECT_TRUE(iswzwarn(store->set_system_value(key, "x")));
        // Fatal on purpose: without a pending record the next line would have nothing to refer to.
        ASSERT_TRUE(get_wzerror()->is_error());
        const WZErrDetails& record = *get_wzerror()->error_details();
        for (WZErrAspect aspect : {WZErrAspectUser, WZErrAspectSystem})
            EXPECT_EQ(record.get_details(aspect).find("s3cr3t"), std::string::npos) << record.get_details(aspect);
        // The part before the separator is still named, so the message remains useful for finding
        // the faulty call.
        EXPECT_NE(record.get_details(WZErrAspectSystem).find("GoogleAuthToken"), std::string::npos);
    }
    get_wzerror()->clear_all();
}
