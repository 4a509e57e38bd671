/*
 * Checks the error handlers by handing them records and reading back what they wrote. In these
 * tests handle() returns the value of the record even when the text could not be written. The log
 * file handler does extra work on the first pass of a run: it cuts an old log to its last 100
 * lines and puts a separator before the first entry, and it tries both again on the next record if
 * that pass failed. In two tests the handler is registered through WZErrHandlerPtr and called by
 * the error system instead of directly.
 */
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzerrhandlerlogfile.h"
#include "LibCore/error/wzerrhandlerptr.h"
#include "LibCore/error/wzerrhandlerstream.h"
#include "tests/LibCore/test_wzerror_support.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace {

using wztest::lines_of;

// Each line carries its number, so the first line left after a cut tells how many were dropped. A
// shorter text is also a prefix of a longer one, so its length can be used to cut lines off the
// front.
std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "old " + std::to_string(i) + "\n";
    return text;
}

// The two texts differ by the word "user", so the output shows which one a handler wrote.
WZErrDetails record_of(WZErrSeverity severity, const std::string& text)
{
    WZErrDetails record;
    record.set_code(WZErrC_FileOpen);
    record.set_severity(severity);
    record.set_details(text, WZErrAspectSystem);
    record.set_details("user " + text, WZErrAspectUser);
    record.set_location("h.cpp:1");
    return record;
}

std::string text_form(const WZErrDetails& record)
{
    std::ostringstream os;
    os << record;
    return os.str();
}

const std::string C_Separator = "==================";

} // namespace

TEST(WZErrHandler, DefaultsAndBaseBehaviour)
{
    WZErrHandler handler;
    EXPECT_FALSE(handler.is_immediate());
    EXPECT_FALSE(handler.is_intermediate());
    EXPECT_TRUE(handler.is_delayed());
    EXPECT_TRUE(handler.deletion_managed());
    EXPECT_TRUE(handler.is_enabled());
    WZErrDetails record = record_of(WZErrSeverityWarning, "x");
    EXPECT_EQ(handler.handle(record), record.get_value());
    EXPECT_EQ(handler.log(record), WZErrC_ok);

    // The first two flags turn on the immediate and intermediate triggers; the last two turn off
    // the delayed trigger and the managed deletion. That is the opposite of the defaults above.
    const WZErrHandler flags(true, true, false, false);
    WZErrHandler copy(flags);
    EXPECT_TRUE(copy == flags);
    EXPECT_FALSE(copy == handler);
    std::ostringstream os;
    os << flags;
    EXPECT_EQ(os.str(), "WZErrHandler\n"
                        " enabled:             1\n"
                        " triggerImmediate:    1\n"
                        " triggerIntermediate: 1\n"
                        " triggerDelayed:      0\n"
                        " manageDeletion:      0\n");
}

TEST(WZErrHandlerLogfile, LongLogIsCutToItsLast100LinesOnTheFirstPass)
{
    const std::string path = wztest::temp_dir() + "/App_error.log";
    wztest::write_file(path, numbered_lines(150));
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails record = record_of(WZErrSeverityError, "first");
    EXPECT_EQ(handler.handle(record), record.get_value());

    const std::string text = wztest::read_file(path);
    // Of 150 lines the last 100 stay, old 51 to old 150, at indexes 0 to 99; the separator follows
    // at 100 and the record after it.
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GT(lines.size(), 101u);
    EXPECT_EQ(lines[0], "old 51");
    EXPECT_EQ(lines[99], "old 150");
    EXPECT_EQ(lines[100], C_Separator);
    EXPECT_EQ(text.substr(text.find(C_Separator) + C_Separator.size() + 1), text_form(record));

    // A second record of the run: no separator, no new cut.
    WZErrDetails second = record_of(WZErrSeverityWarning, "second");
    handler.handle(second);
    const std::string after = wztest::read_file(path);
    EXPECT_EQ(after, text + text_form(second));
}

TEST(WZErrHandlerLogfile, ShortOrMissingLogIsNotRewritten)
{
    const std::string dir = wztest::temp_dir();
    // Exactly 100 lines is the largest log that is left uncut.
    const std::string exact = dir + "/exact.log";
    wztest::write_file(exact, numbered_lines(100));
    WZErrHandlerLogfile handler(exact, false, false, true, true);
    WZErrDetails record = record_of(WZErrSeverityError, "e");
    handler.handle(record);
    EXPECT_EQ(wztest::read_file(exact), numbered_lines(100) + C_Separator + "\n" + text_form(record));

    const std::string missing = dir + "/missing.log";
    WZErrHandlerLogfile fresh(missing, false, false, true, true);
    fresh.handle(record);
    EXPECT_EQ(wztest::read_file(missing), C_Separator + "\n" + text_form(record));
}

TEST(WZErrHandlerLogfile, WarnUserRecordsAreNotLoggedButEndTheFirstPass)
{
    const std::string path = wztest::temp_dir() + "/warn.log";
    wztest::write_file(path, numbered_lines(120));
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails warnUser = record_of(WZErrSeverityWarnUser, "bad input");
    EXPECT_EQ(handler.handle(warnUser), warnUser.get_value());
    // The trim is done although the record itself is not logged. Taking the length of the first 20
    // lines off the 120 leaves old 21 to old 120.
    EXPECT_EQ(wztest::read_file(path), numbered_lines(120).substr(numbered_lines(20).size()));

    WZErrDetails later = record_of(WZErrSeverityWarning, "later");
    handler.handle(later);
    const std::string text = wztest::read_file(path);
    EXPECT_EQ(text.find(C_Separator), std::string::npos); // the run's first pass is over
    EXPECT_EQ(text.find("bad input"), std::string::npos);
    EXPECT_NE(text.find("later"), std::string::npos);
}

TEST(WZErrHandlerLogfile, FailedAppendRetriesTrimAndSeparatorNextTime)
{
    const std::string dir = wztest::temp_dir() + "/not-yet";
    const std::string path = dir + "/retry.log";
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails record = record_of(WZErrSeverityError, "lost");
    EXPECT_EQ(handler.handle(record), record.get_value());
    EXPECT_FALSE(QDir(QString::fromStdString(dir)).exists());

    QDir().mkpath(QString::fromStdString(dir));
    // With 101 lines a single one has to go, so old 2 comes first and the separator lands at index
    // 100. Both show that the failed call did not use up the first pass.
    wztest::write_file(path, numbered_lines(101));
    WZErrDetails next = record_of(WZErrSeverityError, "kept");
    handler.handle(next);
    const std::vector<std::string> lines = lines_of(wztest::read_file(path));
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines[0], "old 2");
    EXPECT_EQ(lines[100], C_Separator);
}

TEST(WZErrHandlerLogfile, TrimOnAFullDiskLeavesTheLogWholeAndTheNextRecordIsLogged)
{
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/full.log";
    wztest::write_file(path, numbered_lines(150));
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails lost = record_of(WZErrSeverityError, "lost");
    {
        // Smaller than the trimmed log: neither the trim nor the entry fits.
        wztest::FileSizeLimit limit(256);
        // The trimmed log would take 751 bytes, more than the 256 allowed, and the old file of
        // 1092 bytes is already past the limit for an append. The limit has to end with this
        // block, or the next record could not be written either.
        EXPECT_EQ(handler.handle(lost), lost.get_value());
    }
    EXPECT_EQ(wztest::read_file(path), numbered_lines(150));
    // A visible file left over from the failed trim would appear here as a second name.
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files), QStringList{"full.log"});

    // The run's first pass was not done: the next record trims and separates.
    WZErrDetails kept = record_of(WZErrSeverityError, "kept");
    EXPECT_EQ(handler.handle(kept), kept.get_value());
    const std::string text = wztest::read_file(path);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GT(lines.size(), 101u);
    EXPECT_EQ(lines[0], "old 51");
    EXPECT_EQ(lines[100], C_Separator);
    EXPECT_EQ(text.substr(text.find(C_Separator) + C_Separator.size() + 1), text_form(kept));
}

TEST(WZErrHandlerLogfile, LogWritesALogLineAndTakesTheRecord)
{
    const std::string path = wztest::temp_dir() + "/log.log";
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails record;
    record.set_details("note", WZErrAspectSystem);
    record.set_location("n.cpp:4");
    // The base class answers WZErrC_ok, while this handler reports the record as handled. It
    // writes a single line here, not the block that handle() writes.
    EXPECT_EQ(handler.log(record), WZErrC_okHandled);
    const std::vector<std::string> lines = lines_of(wztest::read_file(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], C_Separator);
    EXPECT_EQ(lines[1].rfind("Log: ", 0), 0u);
    EXPECT_NE(lines[1].find(":n.cpp:4:note"), std::string::npos);
}

TEST(WZErrHandlerLogfile, RegisteredHandlerLogsEveryStepOfAChain)
{
    CapturedErrors errors;
    const std::string path = wztest::temp_dir() + "/chain.log";
    WZErrHandlerPtr log(new WZErrHandlerLogfile(path, true, true, true, true));
    // The setting belongs to the shared error object, so it has to be put back after the chain or
    // later tests would run with it off.
    get_wzerror()->set_errorui(false);
    wzwarning(WZErrC_Error, "raise.cpp:1", "w");
    wzsysinfo_append("step.cpp:2", "");
    wzhandle_error(get_wzerror()->get_value(), WZErrSeverityError);
    get_wzerror()->set_errorui(true);

    const std::string text = wztest::read_file(path);
    // Raised, one propagation step, the end of the chain: three entries, one
    // separator.
    EXPECT_EQ(lines_of(text)[0], C_Separator);
    size_t entries = 0;
    // The search resumes one character after each hit; resuming at the hit itself would find the
    // same entry for ever.
    for (size_t pos = text.find(" WZError Code ("); pos != std::string::npos;
         pos = text.find(" WZError Code (", pos + 1))
        ++entries;
    EXPECT_EQ(entries, 3u);
    EXPECT_NE(text.find("  Location: raise.cpp:1, step.cpp:2\n"), std::string::npos);
}

TEST(WZErrHandlerLogfile, CopyAndDump)
{
    WZErrHandlerLogfile handler("/x/y.log", true, false, true, false);
    const WZErrHandlerLogfile copy(handler);
    EXPECT_TRUE(copy == handler);
    EXPECT_EQ(copy.get_logname(), "/x/y.log");
    handler.set_logname("/other");
    EXPECT_FALSE(copy == handler);
    std::ostringstream os;
    copy.dump(os, 0);
    // With position 0, rfind can match only at the start, so this compares the beginning of the
    // dump and leaves the flag lines out.
    EXPECT_EQ(os.str().rfind("WZErrHandlerLogfile\n logName: /x/y.log\n    WZErrHandler\n", 0), 0u) << os.str();
}

TEST(WZErrHandlerStream, WritesTheUserText)
{
    CapturedErrors errors;
    std::ostringstream out;
    WZErrHandlerPtr stream(new WZErrHandlerStream(out, false, true, true, true));
    // The call throws the record, which is caught so that the test can go on to the check. No user
    // text was given, and the stream gets a general sentence, not the system text.
    try {
        wzerror(WZErrC_Error, "s.cpp:1", "system text only");
    } catch (WZErrDetails&) {
    }
    EXPECT_EQ(out.str(), "Internal program error.\n");

    std::ostringstream other;
    WZErrHandlerStream a(out, true, true, true, true);
    WZErrHandlerStream b(other, false, false, false, false);
    // Assignment copies the flags but not the stream, and equality does not look at the stream: b
    // equals a and still writes to its own.
    b = a;
    EXPECT_TRUE(a == b);
    WZErrDetails record = record_of(WZErrSeverityWarning, "x");
    EXPECT_EQ(b.handle(record), record.get_value());
    EXPECT_EQ(other.str(), "user x\n"); // b keeps its own stream
    std::ostringstream dump;
    b.dump(dump, 0);
    EXPECT_EQ(dump.str().rfind("WZErrHandlerStream\n Base Class\n    WZErrHandler\n", 0), 0u) << dump.str();
}

TEST(WZErrHandlerLogfile, TheLogIsMadeForItsOwnerAloneWhateverTheUmask)
{
    const std::string path = wztest::temp_dir() + "/owner.log";
    WZErrHandlerLogfile handler(path, true, true, true, true);
    WZErrDetails record = record_of(WZErrSeverityError, "private");
    // With a umask of 0 nothing is masked out of the file mode, so 0600 has to come from the
    // handler itself. The umask belongs to the whole process and is put back right after the
    // write.
    const mode_t umask = ::umask(0);
    handler.handle(record);
    ::umask(umask);
    struct stat info
    {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_NE(wztest::read_file(path).find("private"), std::string::npos);
}
