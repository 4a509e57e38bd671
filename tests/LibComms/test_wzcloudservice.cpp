// The cloud index and the folder services.
//   Index:    entries written and read back; the exact file of one write;
//             other hosts' blocks (and lines we do not know) are kept.
//   Reading:  another host's copy is announced on the second ask and handed
//             out once; an unchanged folder is not read again; a copy that
//             changes while it is read is not handed out; an index that
//             does not reach the folder whole is told once an episode.
//   Safety:   names from an index are plain names inside the folder; a copy
//             is announced only when written whole; a missing share folder
//             makes the service unavailable; a copy that is no regular file
//             of the folder (a pipe, a link out, a device) or is too large
//             is skipped without blocking and named once in the log.
//   Clocks:   changes are time differences, never comparisons of clocks;
//             each entry names the other hosts' writes its writer had seen,
//             and from the first look every other host's entry judges this
//             clock: ahead or behind only against every other host, a slow
//             host's writes alone never; quiet hosts and stamps far from
//             every clock judge nothing. A folder on a file server judges
//             by its own clock, the time it gives this host's write.
//   Hosts:    "CloudHostName" names this host; another installation writing
//             under the same name is told once, this one's own entries never.
#include "LibComms/cloud/wzcfile.h"
#include "LibComms/cloud/wzcloudfile.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzicloudfile.h"
#include "LibComms/cloud/wzicloudservice.h"
#include "LibComms/cloud/wzlocalfile.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibComms/cloud/wztempname.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDate/date/wzdateutils.h"

#include "tests/LibComms/cloudtest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>

#include <QFile>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using cloudtest::at;
using cloudtest::C_Start;

const std::string C_File = "Practice.zavozar";
const std::string C_Index = "WazeloMaths-Local-index.txt";

std::string block(const std::string& host, long written, const std::string& extra = "",
                  const std::string& file = C_File)
{
    return "{WZCFile\n!f!" + file + "\n!h!" + host + "\n!w!" + wzdate_stored_text(at(written)) + "\n!e!"
           + wzdate_stored_text(at(written + WZDate::C_WeekSecs)) + "\n" + extra + "}\n";
}

// The line of an entry that names the installation which wrote it.
std::string installed(const std::string& install)
{
    return "!i!" + install + "\n";
}

// An entry this installation wrote.
std::string own_block(const std::string& host, long written, const std::string& file = C_File)
{
    return block(host, written, installed(WZCloudService::install_id()), file);
}

// The line of an entry that names a write of another host its writer had
// seen before its own.
std::string seen(const std::string& host, long written)
{
    return "!t!" + wzdate_stored_text(at(written)) + " " + host + "\n";
}

// How often the part occurs in the text.
int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SharedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cloudtest::install_store();
        // What is told to the user ends here, not in a dialog.
        get_wzerror()->set_errorui(false);
        WZDateUtils::set_test_now(at(C_Start));
        m_dir = wztest::temp_dir();
        ASSERT_EQ(WZLocalService::set_syncdir(m_dir), WZErrC_ok);
        service()->override_host("alpha");
    }
    void TearDown() override
    {
        WZCFile::set_read_hook(nullptr);
        WZCloudService::set_write_hook(nullptr);
        service()->override_host("");
        get_wzerror()->clear_all();
        get_wzerror()->set_errorui(true);
        WZDateUtils::clear_test_now();
    }
    static WZLocalService* service() { return WZLocalService::instance(); }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Writes a file of the folder as another host's sync program would,
    // with its own time.
    void put(const std::string& name, const std::string& text, long seconds)
    {
        wztest::write_file(path(name), text);
        cloudtest::set_mtime(path(name), seconds);
    }
    std::string index() const { return wztest::read_file(path(C_Index)); }
    // A new folder for this host alpha, and nothing known of this clock
    // but that it kept pace with the time elapsed for a month (the writes
    // its index names judge it).
    void new_folder()
    {
        cloudtest::reset_references();
        m_dir = wztest::temp_dir();
        cloudtest::keep_pace_record(path(C_Index), 30 * 86400);
        ASSERT_EQ(WZLocalService::set_syncdir(m_dir), WZErrC_ok);
        service()->override_host("alpha");
    }
    // A new folder for this host alpha whose judge finds `kept` in the
    // settings (empty: nothing), `elapsed` seconds into the computer's
    // start `boot`.
    void open_folder(const std::string& kept, long elapsed, const std::string& boot)
    {
        cloudtest::reset_references();
        m_dir = wztest::temp_dir();
        cloudtest::set_elapsed(elapsed, boot);
        cloudtest::set_setting(WZReferenceClock::kept_key(path(C_Index)), kept);
        ASSERT_EQ(WZLocalService::set_syncdir(m_dir), WZErrC_ok);
        service()->override_host("alpha");
    }

    std::string m_dir;
};

} // namespace

TEST(WZCFile, AnEntryReadBackKeepsItsStoredFieldsAndUnknownLines)
{
    cloudtest::install_store();
    WZDateUtils::set_test_now(at(C_Start));
    WZCFile written(C_File, "zed");
    EXPECT_TRUE(written.get_active());
    EXPECT_EQ(written.get_hostfile(), "zed@" + C_File);
    std::ostringstream out;
    ASSERT_EQ(written.write_class(out, 0), WZErrC_ok);
    EXPECT_EQ(out.str(), block("zed", C_Start));

    std::istringstream in(block("zed", C_Start, "!x!keep\n") + "{WZCFile\n!f!Other\n!h!kim\n}\n");
    WZCFile read;
    ASSERT_EQ(read.read_class(in, 0), WZErrC_ok);
    EXPECT_EQ(read.get_filename(), C_File);
    EXPECT_EQ(read.get_host(), "zed");
    EXPECT_EQ(read.get_hostfile(), "zed@" + C_File);
    EXPECT_EQ(read.get_lastwrite(), written.get_lastwrite());
    EXPECT_FALSE(read.get_active());
    EXPECT_FALSE(read.get_lastmodified().is_ok());
    std::ostringstream again;
    EXPECT_FALSE(iswzwarn(read.write_class(again, 0)));
    EXPECT_EQ(again.str(), block("zed", C_Start, "!x!keep\n"));
    WZCFile bare;
    ASSERT_EQ(bare.read_class(in, 0), WZErrC_ok);
    EXPECT_TRUE(bare.get_lastwrite().is_blank()) << "a missing write time stays blank";
    WZDateUtils::clear_test_now();
}

// The other hosts' writes an entry's writer had seen, one line each, a host
// name with spaces kept whole; a line that does not read is passed over
// and the others are kept. An entry's update takes them with its last
// write.
TEST(WZCFile, TheWritesAnEntrysWriterHadSeenAreReadBackOneALine)
{
    const std::string lines = seen("beta", C_Start - 60) + "!t!not-a-date kim\n!t!" + wzdate_stored_text(at(C_Start))
                              + "\n" + seen("the old pc", C_Start - 90);
    std::istringstream in(block("zed", C_Start, lines));
    WZCFile read;
    ASSERT_EQ(read.read_class(in, 0), WZErrC_ok);
    const WZCFile::Seen expected{{"beta", at(C_Start - 60)}, {"the old pc", at(C_Start - 90)}};
    EXPECT_EQ(read.get_seen(), expected);
    std::ostringstream again;
    EXPECT_FALSE(iswzwarn(read.write_class(again, 0)));
    EXPECT_EQ(again.str(), block("zed", C_Start, seen("beta", C_Start - 60) + seen("the old pc", C_Start - 90)));

    WZCFile held;
    std::istringstream older(block("zed", C_Start - 600, seen("beta", C_Start - 900)));
    ASSERT_EQ(held.read_class(older, 0), WZErrC_ok);
    held.update(read);
    EXPECT_EQ(held.get_lastwrite(), at(C_Start));
    EXPECT_EQ(held.get_seen(), expected);
}

TEST(WZCFile, EntriesSortByHostThenFileBytewise)
{
    const struct
    {
        const char* name;
        const char* hostA;
        const char* fileA;
        const char* hostB;
        const char* fileB;
        int after;
    } cases[] = {
        {"host decides first", "zed", "a", "alpha", "z", 1},
        {"uppercase before lowercase", "Zed", "x", "alpha", "x", 0},
        {"a prefix comes first", "al", "x", "alpha", "x", 0},
        {"same host: file name", "alpha", "b", "alpha", "a", 1},
        {"equal pairs", "alpha", "a", "alpha", "a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZCFile::compare(WZCFile(c.fileA, c.hostA), WZCFile(c.fileB, c.hostB)), c.after);
    }
}

TEST_F(SharedFolder, AWriteLeavesTheCopyAndAnIndexOfExactlyOneBlock)
{
    WZLocalFile file("/home/u/" + C_File);
    ASSERT_EQ(file.write("line 1\nline 2\n"), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(path("alpha@" + C_File)), "line 1\nline 2\n");
    EXPECT_EQ(index(), own_block("alpha", C_Start));
    const std::string stored = wzdate_stored_text(WZDateUtils::now());
    EXPECT_EQ(stored.size(), 21u);
    EXPECT_EQ(file.get_name(), "File: " + C_File);
    EXPECT_EQ(file.get_state(), WZCloudFile::E_Ready);
}

TEST_F(SharedFolder, AnotherHostsCopyIsAnnouncedOnTheSecondAskAndHandedOutOnce)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("mine\n"), WZErrC_ok);
    put(C_Index, index() + block("zed", C_Start - 50, "!x!keep\n") + block("Beta", C_Start - 60), C_Start + 5);
    put("zed@" + C_File, "from zed\nlast line", C_Start + 5);
    put("Beta@" + C_File, "from Beta\n", C_Start + 5);

    EXPECT_FALSE(file.has_data()) << "the first ask only marks the copies wanted";
    EXPECT_TRUE(file.has_data());
    EXPECT_EQ(file.read(), "from Beta\n") << "the first host in bytewise order";
    EXPECT_EQ(file.read(), "from zed\nlast line\n");
    EXPECT_EQ(file.read(), "");

    WZDateUtils::advance_test_now(WZDuration(60));
    ASSERT_EQ(file.write("mine again\n"), WZErrC_ok);
    // This host's entry names the others' writes it had seen.
    EXPECT_EQ(index(), block("Beta", C_Start - 60)
                           + block("alpha", C_Start + 60,
                                   installed(WZCloudService::install_id()) + seen("Beta", C_Start - 60)
                                       + seen("zed", C_Start - 50))
                           + block("zed", C_Start - 50, "!x!keep\n"));
}

TEST_F(SharedFolder, AFreshServiceTellsWhatItHasNotReadOrWrittenYet)
{
    put(C_Index, block("alpha", C_Start - 10) + block("zed", C_Start - 20), C_Start);
    WZLocalService fresh;
    fresh.override_host("alpha");
    ASSERT_EQ(fresh.check_main(), WZErrC_ok);
    EXPECT_EQ(fresh.debug_info(),
              "File Practice.zavozar from zed has not been read yet.\nHave not written to Practice.zavozar yet.\n");
}

// The index that does not reach the folder whole, by either of its ways
// (its download, the listing it is found by): told once an episode, before
// the hosts' copies and as no host; shown in the details while it lasts;
// over only once every way that failed reads again. A new refusal after
// that is a new episode, told again.
TEST_F(SharedFolder, AnIndexThatDoesNotReadIsToldOnceAnEpisodeUntilEveryWayReads)
{
    WZLocalService fresh;
    fresh.override_host("alpha");
    const std::string listing;
    const std::string download = C_Index;
    EXPECT_FALSE(fresh.has_unread_copy(C_File));

    fresh.refuse_index(download, "its download came cut short");
    fresh.refuse_index(listing, "the listing did not read");
    EXPECT_TRUE(fresh.has_unread_copy(C_File));
    EXPECT_NE(fresh.debug_info().find("The index of the copies was refused: its download came cut short\n"),
              std::string::npos)
        << fresh.debug_info();
    using Told = std::vector<std::pair<std::string, std::string>>;
    const Told first = fresh.take_untold_copies(C_File);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].first, "");
    EXPECT_EQ(fresh.take_untold_copies(C_File), Told{}) << "told once";

    fresh.accept_index(download);
    EXPECT_TRUE(fresh.has_unread_copy(C_File)) << "the listing still does not read";
    fresh.refuse_index(download, "again");
    EXPECT_EQ(fresh.take_untold_copies(C_File), Told{}) << "the same episode";
    fresh.accept_index(download);
    fresh.accept_index(listing);
    EXPECT_FALSE(fresh.has_unread_copy(C_File));
    EXPECT_EQ(fresh.debug_info().find("The index"), std::string::npos) << fresh.debug_info();

    fresh.refuse_index(listing, "the listing did not read");
    EXPECT_EQ(fresh.take_untold_copies(C_File).size(), 1u) << "a new episode";
}

TEST_F(SharedFolder, AnUnchangedFolderIsNotReadAgain)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("mine\n"), WZErrC_ok);
    put(C_Index, index() + block("zed", C_Start - 50), C_Start + 5);
    put("zed@" + C_File, "from zed\n", C_Start + 5);
    file.has_data();
    ASSERT_TRUE(file.has_data());
    ASSERT_EQ(file.read(), "from zed\n");

    // Same times and sizes, other contents: a check that read either file
    // would hand out the copy or fail on the index.
    const std::string indexText = index();
    put(C_Index, "{NoSuchClass" + std::string(indexText.size() - 12, '\n'), C_Start + 5);
    put("zed@" + C_File, "other te\n", C_Start + 5);
    EXPECT_FALSE(file.has_data());
    std::string text = "untouched";
    EXPECT_EQ(service()->fetch(C_File, text), WZErrC_ok);
    EXPECT_EQ(text, "");
}

TEST_F(SharedFolder, ACopyThatChangesWhileItIsReadIsNotHandedOut)
{
    WZLocalFile file(C_File);
    put(C_Index, block("zed", C_Start - 50), C_Start + 5);
    put("zed@" + C_File, "half of it\n", C_Start + 5);
    file.has_data();
    // The other host's sync program is still writing the copy.
    WZCFile::set_read_hook([](const std::string& copy) {
        wztest::write_file(copy, "half of it\nand the rest\n");
        cloudtest::set_mtime(copy, C_Start + 6);
    });
    EXPECT_FALSE(file.has_data());
    WZCFile::set_read_hook(nullptr);
    EXPECT_TRUE(file.has_data());
    EXPECT_EQ(file.read(), "half of it\nand the rest\n");
}

TEST_F(SharedFolder, EntriesOtherHostsAddedSurviveThisHostsNextWrite)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("one\n"), WZErrC_ok);
    put(C_Index, index() + block("carol", C_Start - 5), C_Start + 5);
    ASSERT_EQ(file.write("two\n"), WZErrC_ok);
    EXPECT_NE(index().find("!h!carol\n"), std::string::npos);
}

TEST_F(SharedFolder, ChangesAreTimesThatDifferNotTimesThatAreLater)
{
    WZLocalFile file(C_File);
    put(C_Index, block("zed", C_Start - 50), C_Start + 5);
    put("zed@" + C_File, "first\n", C_Start + 5);
    file.has_data();
    ASSERT_TRUE(file.has_data());
    ASSERT_EQ(file.read(), "first\n");
    // A host whose clock runs behind writes both files again.
    put(C_Index, block("zed", C_Start - 50) + block("slow", C_Start - 900, "", "Other.zavozar"), C_Start - 600);
    put("zed@" + C_File, "second\n", C_Start - 600);
    EXPECT_TRUE(file.has_data());
    EXPECT_EQ(file.read(), "second\n");
    const auto names = service()->file_list();
    EXPECT_EQ(names, (std::vector<std::string>{"Other.zavozar", C_File}));
}

// Every other host's entry judges this clock from the first look: a write
// of this host's that the other had seen before a write of its own shows
// how far this clock runs ahead of the other's at least, and the other's
// newest write how far at most. This clock is ahead (its places held to an
// hour past the nearest clock, and told so) only when ahead of every other
// host by more than an hour, behind only when behind every other; with one
// other host the two clocks differ, neither blamed. A host whose newest
// write lies more than three days before this clock and before another
// host's is quiet, no witness either way; the one witness beside quiet
// hosts judges as the one other host does. A host that has written nothing
// since this clock went wrong keeps it unjudged only when as many such
// hosts as witnesses of the clock ahead are there. A stamp more than three
// days ahead of this clock and of every other host's, or more than twenty
// years from this clock, judges nothing and quiets nobody. Each row a new
// folder and one look, this clock at C_Start, with the hold and the words
// its entries make.
TEST_F(SharedFolder, EveryOtherHostsEntryJudgesThisClockFromTheFirstLook)
{
    const cloudtest::ReferenceReset reset;
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const long day = 86400;
    const long year = 365 * day;
    const long C_In2099 = 4070908800; // 1 January 2099
    const long C_In1990 = 631152000;  // 1 January 1990
    struct Other
    {
        const char* host;
        long written;     // its newest write, by its clock, after C_Start
        long sawOurs;     // the write of ours it had seen; 1: none named
        bool copy = true; // its copy is in the folder (false: an entry alone)
    };
    const struct
    {
        const char* name;
        long ours; // our newest write, by our clock
        std::vector<Other> others;
        long hold;        // how far places are held back
        const char* told; // the start of what is told; "": nothing
    } rows[] = {
        {"beta 2 h slow, carol right", -600, {{"beta", -540 - 2 * hour, -600}, {"carol", -500, -600}}, 0, ""},
        {"two hours ahead of both",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"two hours ahead of the one other host",
         -600,
         {{"beta", -540 - 2 * hour, -600}},
         hour - 60,
         "The clocks of this device and of the other device differ by 119 minutes."},
        {"five years ahead of both",
         -600,
         {{"beta", -600 - 5 * 365 * 86400L, -600}, {"carol", -590 - 5 * 365 * 86400L, -600}},
         5 * 365 * 86400L - 10 - hour,
         "The clock of this device is 1825 days ahead of every other device's clock."},
        {"carol never saw a write of ours",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -540 - 2 * hour, 1}},
         0,
         ""},
        {"behind both",
         -60,
         {{"beta", 2 * hour, -60}, {"carol", 2 * hour - 30, -60}},
         0,
         "The clock of this device is 2 hours behind every other device's clock."},
        {"behind one, right against the other", -60, {{"beta", 2 * hour, -60}, {"carol", -30, -60}}, 0, ""},
        {"a write this clock has gone back past",
         3 * hour,
         {{"beta", hour, 3 * hour}, {"carol", hour, 3 * hour}},
         0,
         ""},
        {"two hours ahead of both, erin quiet for four days and no witness",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}, {"erin", -510 - 2 * hour - 4 * day, 1}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"two hours ahead of beta, erin quiet for a minute less than three days",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"erin", -450 - 2 * hour - 3 * day, 1}},
         0,
         ""},
        {"dave the one witness, beta and carol quiet for four days",
         -600,
         {{"beta", -500 - 4 * day, 1}, {"carol", -510 - 4 * day, 1}, {"dave", -540 - 2 * hour, -600}},
         hour - 60,
         "The clocks of this device and of the other device differ by 119 minutes."},
        {"beta the one witness, erin quiet for four days",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"erin", -510 - 2 * hour - 4 * day, 1}},
         hour - 60,
         "The clocks of this device and of the other device differ by 119 minutes."},
        {"two hours ahead of three, erin wrote a day ago before this clock went wrong",
         -600,
         {{"beta", -540 - 2 * hour, -600},
          {"carol", -510 - 2 * hour, -600},
          {"dave", -520 - 2 * hour, -600},
          {"erin", -2 * hour - day, -2 * hour - day - 300}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"two witnesses ahead, as many hosts that have not written since",
         -600,
         {{"beta", -540 - 2 * hour, -600},
          {"carol", -510 - 2 * hour, -600},
          {"dave", -2 * hour - day, -2 * hour - day - 300},
          {"erin", -2 * hour - day, 1}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"two witnesses ahead, entries alone of a thousand hosts written lately",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"right against both, an entry alone of a host that writes three days ahead",
         -600,
         {{"beta", -500, -600}, {"carol", -450, -600}, {"zed", 3 * day - 60, -600, false}},
         0,
         ""},
        {"two hours ahead of both, an entry alone written three days ahead",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}, {"zed", 3 * day - 2 * hour, 1, false}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"twenty-five years ahead of both, which saw no write of its since",
         -600,
         {{"beta", -300 - 25 * year, -25 * year - 600}, {"carol", -240 - 25 * year, 1}},
         25 * year + 240 - hour,
         "The clock of this device is 9125 days ahead of every other device's clock."},
        {"twenty-six years behind both",
         -60,
         {{"beta", 26 * year - 300, -60}, {"carol", 26 * year - 240, 1}},
         0,
         "The clock of this device is 9489 days 23 hours behind every other device's clock."},
        {"right against beta, carol's clock twenty-six years behind",
         -600,
         {{"beta", -500, -600}, {"carol", -240 - 26 * year, 1}},
         0,
         ""},
        {"beta and carol two hours slow, dave wrote five minutes ago",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}, {"dave", -300, -2 * hour - 300}},
         0,
         ""},
        {"two hours ahead of both, and a forged entry dated 2099",
         -600,
         {{"beta", -540 - 2 * hour, -600}, {"carol", -510 - 2 * hour, -600}, {"zed", C_In2099 - C_Start, -600, false}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"right against both, and a forged entry dated 2099",
         -600,
         {{"beta", -500, -600}, {"carol", -450, -600}, {"zed", C_In2099 - C_Start, 1, false}},
         0,
         ""},
        {"beta the one other host, a lone entry four days ahead of every clock",
         -600,
         {{"beta", -500, -600}, {"zed", 4 * day, -600, false}},
         0,
         ""},
        {"two hours ahead of both, and entries dated 1990 that name our write",
         -600,
         {{"beta", -540 - 2 * hour, -600},
          {"carol", -510 - 2 * hour, -600},
          {"x1", C_In1990 - C_Start, -600, false},
          {"x2", C_In1990 + 60 - C_Start, -600, false}},
         hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"alone on the share with entries dated 1990 that name our write",
         -600,
         {{"x1", C_In1990 - C_Start, -600, false}, {"x2", C_In1990 + 60 - C_Start, -600, false}},
         0,
         ""},
        {"beta right, one entry dated 1990 that names our write",
         -600,
         {{"beta", -500, -600}, {"x1", C_In1990 - C_Start, -600, false}},
         0,
         ""},
        {"ten years ahead of the one other host",
         -600,
         {{"beta", -540 - 10 * year, -600}},
         10 * year - 60 - hour,
         "The clocks of this device and of the other device differ by 3649 days 23 hours."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        new_folder();
        std::string text = own_block("alpha", C_Start + row.ours);
        for (const Other& other : row.others) {
            text += block(other.host, C_Start + other.written,
                          other.sawOurs == 1 ? std::string() : seen("alpha", C_Start + other.sawOurs));
            if (other.copy)
                put(std::string(other.host) + "@" + C_File, "a copy\n", C_Start - 10);
        }
        if (std::string(row.name).find("a thousand") != std::string::npos)
            for (int i = 0; i < 1000; ++i)
                text += block("ghost" + std::to_string(i), C_Start - 60);
        put(C_Index, text, C_Start);
        ASSERT_EQ(service()->check_main(), WZErrC_ok);
        cloudtest::expect_clock_judged(service()->reference_clock(), at(C_Start), row.hold, row.told);
    }
}

// The other devices' entries name a write this clock made a day ago while
// it ran two hours ahead. They judge it only where the time elapsed since
// a record kept shows that it kept pace since: not after a new start of the
// computer, not once it moved against the time elapsed (set right), not
// with no record at all. A clock set right is then neither held nor told
// it is wrong; one that kept pace (still ahead) is judged by them.
TEST_F(SharedFolder, OnlyWhatThisClockDidSinceItWasSetJudgesIt)
{
    const cloudtest::ReferenceReset reset;
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    const long day = 86400;
    const long before = C_Start - day; // the true time of the write
    const auto record = [](int finding, long long off, long keptAt, const std::string& boot, long elapsed) {
        const long long micros = 1000000;
        const long long by = off < 0 ? -off : off;
        const long long hold = off > WZReferenceClock::C_AheadLimitSecs ? off - WZReferenceClock::C_AheadLimitSecs : 0;
        return "2 " + std::to_string(finding) + " " + std::to_string(by * micros) + " " + std::to_string(hold * micros)
               + " " + std::to_string(keptAt) + " " + std::to_string(off * micros) + " " + boot + " "
               + std::to_string(elapsed * micros) + " 0 the shared folder";
    };
    const struct
    {
        const char* name;
        std::string kept; // the record kept in the run of the write
        long elapsed;     // seconds since the start now
        const char* boot; // the start now
        long ahead;       // this clock ahead now
        long hold;
        const char* told; // the start of what is told; "": nothing
    } rows[] = {
        {"judged two hours ahead, set right with a new start of the computer",
         record(3, 2 * hour, before + 2 * hour + 100, "old-boot", 5000), 600, "test-boot", 0, 0,
         "When the shared folder was last reached"},
        {"never judged, set right without a new start", "", 5000 + day, "test-boot", 0, 0, ""},
        {"found right, then set right without a new start", record(0, 0, before + 2 * hour + 100, "test-boot", 5000),
         5000 + day, "test-boot", 0, 0, ""},
        {"judged two hours ahead, set right without a new start",
         record(3, 2 * hour, before + 2 * hour + 100, "test-boot", 5000), 5000 + day, "test-boot", 0, 0, ""},
        {"judged two hours ahead, still", record(3, 2 * hour, before + 2 * hour + 100, "test-boot", 5000), 5000 + day,
         "test-boot", 2 * hour, hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZDateUtils::set_test_now(at(C_Start + row.ahead));
        open_folder(row.kept, row.elapsed, row.boot);
        put(C_Index,
            own_block("alpha", before + 2 * hour) + block("beta", before + 60, seen("alpha", before + 2 * hour))
                + block("carol", before + 90, seen("alpha", before + 2 * hour)),
            before + 90);
        put("beta@" + C_File, "a copy\n", before + 60);
        put("carol@" + C_File, "a copy\n", before + 90);
        ASSERT_EQ(service()->check_main(), WZErrC_ok);
        const std::string told = row.told;
        cloudtest::expect_clock_judged(service()->reference_clock(), at(C_Start + row.ahead), row.hold, told);
    }
}

// Looks one after the other while the window stays open: beta, two hours
// slow, writes again before each, carol's clock is right and carol saw
// our write. Beta's writes alone never make this clock ahead, however
// often they agree: carol is nearer.
TEST_F(SharedFolder, ASlowHostsWritesAloneNeverMakeThisClockAheadWhileAnotherIsNearer)
{
    const cloudtest::ReferenceReset reset;
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    for (const long look : {0L, 60L, 120L, 180L}) {
        SCOPED_TRACE(look);
        WZDateUtils::set_test_now(at(C_Start + look));
        put(C_Index,
            own_block("alpha", C_Start - 600)
                + block("beta", C_Start + look - 10 - 2 * hour, seen("alpha", C_Start - 600))
                + block("carol", C_Start - 500, seen("alpha", C_Start - 600)),
            C_Start + look);
        ASSERT_EQ(service()->check_main(), WZErrC_ok);
        cloudtest::expect_clock_judged(service()->reference_clock(), at(C_Start + look), 0, "");
    }
}

namespace {

// The clock of a file server that the shared folder is on, in seconds since
// 1970: it stamps every copy written there (see stamped_by_server).
long s_serverClock = 0;

void stamped_by_server(const std::string& path)
{
    cloudtest::set_mtime(path, s_serverClock);
}

} // namespace

// A folder on a file server stamps what is written there with the server's
// clock, which every device trusts alike: this host's write, read back,
// judges this clock as the web drive's answers do (ahead or behind by more
// than an hour), and above what the other devices' writes show, where
// those agree or cannot tell. Where the other devices agree with this
// clock (right beside one of them) or show it off together the other way
// than the server, the server's clock is the one off: told once a run as
// the folder's, no device blamed or held, and the verdict kept is the
// devices', rewritten at no later write. A folder that stamps with this
// computer's own clock has none of its own: the devices judge, and a
// folder left for such a one judges no more. Each row a new folder, whose
// index shows this clock against two other devices (ahead of both by two
// hours, right, or none there), and writes of this host's copy. (The
// server's stamps here lie weeks before this computer's clock, by which
// the test runs.)
TEST_F(SharedFolder, AFoldersOwnClockJudgesThisClockAsTheWebDrivesAnswersDo)
{
    const cloudtest::ReferenceReset reset;
    const long hour = WZReferenceClock::C_AheadLimitSecs;
    enum Others { None, Right, TwoHoursSlow };
    const struct
    {
        const char* name;
        Others others;
        bool server;
        long ahead; // seconds this clock runs ahead of the server's
        long hold;
        const char* told;
    } rows[] = {
        {"ahead of both and two hours ahead of the server's clock", TwoHoursSlow, true, 2 * hour, hour,
         "The clock of this device is 2 hours ahead of the clock of the shared folder."},
        {"alone, two hours ahead of the server's clock", None, true, 2 * hour, hour,
         "The clock of this device is 2 hours ahead of the clock of the shared folder."},
        {"alone, three hours behind it", None, true, -3 * hour, 0,
         "The clock of this device is 3 hours behind the clock of the shared folder."},
        {"right against both, three hours ahead of the server's clock", Right, true, 3 * hour, 0,
         "The clock of the shared folder is 3 hours behind the clocks of the devices that write there."},
        {"right against both, two hours behind the server's clock", Right, true, -2 * hour, 0,
         "The clock of the shared folder is 2 hours ahead of the clocks of the devices that write there."},
        {"right against both, twenty minutes ahead of the server's clock", Right, true, 1200, 0, ""},
        {"ahead of both, twenty minutes ahead of the server's clock", TwoHoursSlow, true, 1200, hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
        {"stamped by this computer: the devices judge", TwoHoursSlow, false, 0, hour - 90,
         "The clock of this device is 119 minutes ahead of every other device's clock."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        new_folder();
        const long slow = row.others == TwoHoursSlow ? 2 * hour : 0;
        std::string index = own_block("alpha", C_Start - 600);
        if (row.others != None) {
            index += block("beta", C_Start - 540 - slow, seen("alpha", C_Start - 600))
                     + block("carol", C_Start - 510 - slow, seen("alpha", C_Start - 600));
            put("beta@" + C_File, "a copy\n", C_Start - 540);
            put("carol@" + C_File, "a copy\n", C_Start - 510);
        }
        put(C_Index, index, C_Start - 500);
        s_serverClock = C_Start - row.ahead;
        WZCloudService::set_write_hook(row.server ? stamped_by_server : nullptr);
        WZLocalFile file(C_File);
        ASSERT_EQ(file.write("a copy\n"), WZErrC_ok);
        WZReferenceClock& judge = service()->reference_clock();
        cloudtest::expect_clock_judged(judge, at(C_Start), row.hold, row.told);
        // Writes later in the session: one verdict, kept once, told once.
        ASSERT_EQ(judge.keep(), WZErrC_ok);
        const std::string kept = cloudtest::setting(WZReferenceClock::kept_key(path(C_Index)));
        for (int i = 1; i <= 3; ++i) {
            WZDateUtils::set_test_now(at(C_Start + 60 * i));
            cloudtest::set_elapsed(cloudtest::C_PaceElapsed + 60 * i);
            s_serverClock = C_Start + 60 * i - row.ahead;
            ASSERT_EQ(file.write("a copy " + std::to_string(i) + "\n"), WZErrC_ok);
            cloudtest::expect_clock_judged(judge, at(C_Start + 60 * i), row.hold, "");
            ASSERT_EQ(judge.keep(), WZErrC_ok);
            EXPECT_EQ(cloudtest::setting(WZReferenceClock::kept_key(path(C_Index))), kept);
        }
        WZDateUtils::set_test_now(at(C_Start));
    }

    // Judged by a server's clock, then the share is moved to a folder of
    // this computer: the server judges no more.
    cloudtest::reset_references();
    s_serverClock = C_Start - 2 * hour;
    WZCloudService::set_write_hook(stamped_by_server);
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("a copy\n"), WZErrC_ok);
    ASSERT_TRUE(service()->reference_clock().ahead());
    WZCloudService::set_write_hook(nullptr);
    m_dir = wztest::temp_dir();
    ASSERT_EQ(WZLocalService::set_syncdir(m_dir), WZErrC_ok);
    ASSERT_EQ(file.write("a copy\n"), WZErrC_ok);
    cloudtest::expect_clock_judged(service()->reference_clock(), at(C_Start), 0, "");
}

TEST_F(SharedFolder, IndexEntriesWhoseNamesAreNotPlainAreSkipped)
{
    const std::string outside = wztest::temp_dir();
    const struct
    {
        const char* name;
        std::string host;
        std::string file;
    } cases[] = {
        {"a host that climbs out", "../..", C_File},
        {"a host with a folder", "a/b", C_File},
        {"a host with a backslash", "a\\b", C_File},
        {"an empty host", "", C_File},
        {"a host \"..\"", "..", C_File},
        {"a file name with a folder", "kim", "../x"},
        {"a file name \"..\"", "kim", ".."},
    };
    std::string text;
    for (const auto& c : cases)
        text += block(c.host, C_Start - 5, "", c.file);
    put(C_Index, text + block("zed", C_Start - 5), C_Start + 5);
    EXPECT_EQ(service()->file_list(), (std::vector<std::string>{C_File}));
    EXPECT_NE(cloudtest::cloud_log().find("Skipped the index entry of the file \"Practice.zavozar\" from the host "
                                          "\"../..\": not a plain name."),
              std::string::npos);
}

TEST_F(SharedFolder, ACopyThatCannotBeWrittenWholeIsNotAnnounced)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("short\n"), WZErrC_ok);
    const std::string indexBefore = index();
    // The disk fills up half-way through the copy.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 64;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    WZDateUtils::advance_test_now(WZDuration(60));
    const int value = file.write(std::string(1000, 'x') + "\n");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(iswzwarn(value));
    get_wzerror()->clear_all();
    EXPECT_EQ(wztest::read_file(path("alpha@" + C_File)), "short\n") << "the old copy stays whole";
    EXPECT_EQ(index(), indexBefore) << "nothing announces the cut copy";
}

// Writes killed between a copy's write and its rename left temporary
// files: this host's own are removed by its next write of the copy (one of
// this installation's name at once, one of an earlier program's unique name
// once it is an hour older than the copy); another host's, and one of this
// host's name that is still being written, stay.
TEST_F(SharedFolder, TemporaryFilesOfThisHostsInterruptedWritesAreRemoved)
{
    const std::string copy = path("alpha@" + C_File);
    const long now = QDateTime::currentSecsSinceEpoch();
    const struct
    {
        const char* name;
        std::string file;
        long age; // seconds before now
        bool removed;
    } rows[] = {
        {"this installation's, killed a minute ago", WZTempName::of(copy).substr(m_dir.size() + 1), 60, true},
        {"an earlier program's, two hours old", "alpha@" + C_File + ".DmV2ah", 7200, true},
        {"an earlier program's, digits only", "alpha@" + C_File + ".123456", 7200, true},
        {"of this host's name, still being written", "alpha@" + C_File + ".Qx81Zz", 0, false},
        {"another host's", "beta@" + C_File + ".DmV2ah", 7200, false},
        {"another host's of this installation's form", "beta@" + C_File + ".0a1b2c3d.tmp", 7200, false},
        {"a longer suffix", "alpha@" + C_File + ".DmV2ahX", 7200, false},
        {"another file of this host", "alpha@Other.zavozar.DmV2ah", 7200, false},
    };
    for (const auto& row : rows)
        put(row.file, "part of a copy", now - row.age);
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("the copy\n"), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(copy), "the copy\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(path(row.file))), !row.removed) << row.file;
    }
}

TEST_F(SharedFolder, AMissingShareFolderMakesTheServiceUnavailable)
{
    const std::string missing = wztest::temp_dir() + "/gone/";
    ASSERT_EQ(WZLocalService::set_syncdir(missing + "Practice.zavozar"), WZErrC_ok);
    EXPECT_EQ(cloudtest::setting("CloudShareDir"), missing);
    WZLocalFile file(C_File);
    EXPECT_FALSE(file.is_available());
    EXPECT_EQ(file.get_state(), WZCloudFile::E_Unavailable);
    EXPECT_TRUE(iswzwarn(file.write("text\n")));
    get_wzerror()->clear_all();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString("/alpha@" + C_File)));
    EXPECT_FALSE(file.has_data());
}

TEST_F(SharedFolder, ANewShareFolderStartsWithoutTheOldOnesEntries)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("text\n"), WZErrC_ok);
    const std::string other = wztest::temp_dir();
    wztest::write_file(other + "/" + C_Index, block("zed", C_Start - 5000, "", "Other.zavozar"));
    // Older than the last read of the first folder's index.
    cloudtest::set_mtime(other + "/" + C_Index, C_Start - 4000);
    ASSERT_EQ(WZLocalService::set_syncdir(other), WZErrC_ok);
    EXPECT_EQ(service()->get_index_file(), other + "/" + C_Index);
    EXPECT_EQ(service()->file_list(), (std::vector<std::string>{"Other.zavozar"}));
}

TEST_F(SharedFolder, AnotherDeviceWritingUnderThisHostsNameIsToldOnce)
{
    WZLocalFile file(C_File);
    ASSERT_EQ(file.write("mine\n"), WZErrC_ok);
    const std::string told = "Another device also syncs as alpha.";
    const std::string before = cloudtest::cloud_log();
    // This host's entry as this installation wrote it earlier (a fresh
    // session downloads its own last push of the index), and as a writer
    // that names no installation: nothing to tell.
    put(C_Index, own_block("alpha", C_Start - 3600), C_Start + 5);
    file.has_data();
    put(C_Index, block("alpha", C_Start - 1800), C_Start + 6);
    file.has_data();
    EXPECT_EQ(count_of(cloudtest::cloud_log().substr(before.size()), told), 0);

    for (int round = 1; round <= 2; ++round) {
        put(C_Index, block("alpha", C_Start + 100 * round, installed("other-device")), C_Start + 10 * round);
        file.has_data();
    }
    EXPECT_EQ(count_of(cloudtest::cloud_log().substr(before.size()), told), 1) << "told once";
}

TEST_F(SharedFolder, CopiesThatAreNoRegularFilesOfTheFolderAreSkippedOnceWithoutBlocking)
{
    WZLocalFile file(C_File);
    const std::string outside = wztest::temp_dir() + "/" + C_File;
    wztest::write_file(outside, "kept elsewhere\n");
    put(C_Index,
        block("big", C_Start - 9) + block("dev", C_Start - 9) + block("fifo", C_Start - 9) + block("good", C_Start - 9)
            + block("link", C_Start - 9),
        C_Start + 5);
    put("good@" + C_File, "good\n", C_Start + 5);
    ASSERT_EQ(::mkfifo(path("fifo@" + C_File).c_str(), 0600), 0);
    ASSERT_EQ(::symlink(outside.c_str(), path("link@" + C_File).c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("dev@" + C_File).c_str()), 0);
    QFile big(QString::fromStdString(path("big@" + C_File)));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(WZCloudService::C_MaxFileSize + 1)); // sparse: no disk taken
    big.close();

    const std::string before = cloudtest::cloud_log();
    for (int round = 0; round < 2; ++round) {
        // The second round reads everything afresh, as after a reset.
        service()->reset_files();
        file.has_data();
        ASSERT_TRUE(file.has_data()) << round;
        EXPECT_EQ(file.read(), "good\n");
        EXPECT_EQ(file.read(), "") << "nothing of the other copies is handed out";
    }
    const std::string added = cloudtest::cloud_log().substr(before.size());
    for (const char* host : {"big", "dev", "fifo", "link"})
        EXPECT_EQ(count_of(added, std::string("Could not read the copy of host ") + host + ": "), 1)
            << host << " is named once per change:\n"
            << added;

    // A copy that changes is looked at again.
    ::unlink(path("fifo@" + C_File).c_str());
    put("fifo@" + C_File, "now a file\n", C_Start + 50);
    file.has_data();
    EXPECT_EQ(file.read(), "now a file\n");
}

TEST(WZApplicationHost, CloudHostNameNamesThisHostForItsCopies)
{
    cloudtest::install_store();
    const std::string machine = WZApplication::get_hostname();
    EXPECT_FALSE(machine.empty());
    cloudtest::set_setting("CloudHostName", "study-pc");
    EXPECT_EQ(WZApplication::get_hostname(), "study-pc");
    WZLocalService service;
    EXPECT_EQ(service.get_host(), "study-pc");
    cloudtest::set_setting("CloudHostName", "");
    EXPECT_EQ(WZApplication::get_hostname(), machine);
}

TEST(WZGCloudService, ASendBeforeAnyCheckStillWritesTheIndex)
{
    cloudtest::install_store();
    WZDateUtils::set_test_now(at(C_Start));
    WZGCloudService service;
    service.override_host("alpha");
    EXPECT_EQ(service.get_index_file(), "");
    ASSERT_EQ(service.send("/home/u/Fresh.zavozar", "text\n"), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(WZGCloudService::gcloud_name("alpha@Fresh.zavozar")), "text\n");
    const std::string index = wztest::read_file(WZGCloudService::google_dir() + "/WazeloMaths-Google-index.txt");
    EXPECT_NE(index.find(own_block("alpha", C_Start, "Fresh.zavozar")), std::string::npos);
    WZDateUtils::clear_test_now();
}

// The merge of the drive's index with this host's: an index that cannot
// be read takes no part, and what the merge raised on the way is dropped
// at its end, whichever way it ends; what was pending before stays.
TEST(WZGCloudService, AnIndexMergeLeavesNothingOfItsOwnPending)
{
    cloudtest::install_store();
    get_wzerror()->clear_all();
    (void)wzwarning(WZErrC_FileInvalid, WZ_HERE, "an earlier notice");
    const std::string unreadable = "{NoSuchEntry\n}\n"; // an index this program cannot read
    const struct
    {
        const char* name;
        std::string local;
        std::string remote;
        std::string merged;
    } rows[] = {
        {"the drive's index unreadable", block("alpha", C_Start), unreadable, block("alpha", C_Start)},
        {"this host's index unreadable", unreadable, block("zed", C_Start), block("zed", C_Start)},
        {"this host's adds an entry", block("alpha", C_Start), block("zed", C_Start + 5),
         block("alpha", C_Start) + block("zed", C_Start + 5)},
        {"this host's adds nothing", block("zed", C_Start), block("zed", C_Start + 5), block("zed", C_Start + 5)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.merged, WZCloudService::merge_index_text(row.local, row.remote));
        ASSERT_EQ(1, get_wzerror()->get_num_pending());
        EXPECT_EQ("an earlier notice", get_wzerror()->get_details(WZErrAspectSystem));
    }
    get_wzerror()->clear_all();
}

TEST(WZiCloudService, OnePollingThreadRunsFindsNothingAndIsJoined)
{
    cloudtest::install_store();
    WZiCloudService* service = WZiCloudService::instance();
    EXPECT_EQ(WZiCloudService::instance(), service);
    EXPECT_TRUE(service->is_running());
    EXPECT_EQ(service->cloud_name(C_File), "");
    EXPECT_EQ(service->index_file_name(), "");
    EXPECT_FALSE(service->icloud_available());
    WZiCloudFile file;
    EXPECT_EQ(file.get_state(), WZCloudFile::E_Unavailable);
    EXPECT_FALSE(file.init_in_progress());
    EXPECT_EQ(file.get_name(), "iCloud");
    service->nudge();
    EXPECT_TRUE(service->file_list().empty());
    WZiCloudService::stop_service();
    EXPECT_FALSE(service->is_running());
}

// The iCloud service polls on its own thread, which runs until the program
// has ended, also while the program replaces its application or after it
// deleted it. A poll, or an index name asked for, while no application is
// registered must not make one: nothing would delete it, and a program
// registering its own meanwhile would find the slot taken.
TEST(WZCloudService, NoServiceMakesAnApplicationWhileNoneIsRegistered)
{
    cloudtest::install_store();
    WZApplication* app = WZApplication::get_instance();
    ASSERT_NE(app, nullptr);
    const std::string share = wztest::temp_dir();
    ASSERT_EQ(WZLocalService::set_syncdir(share), WZErrC_ok);
    const std::vector<WZCloudService*> services = {WZiCloudService::instance(), WZGCloudService::instance(),
                                                   WZLocalService::instance()};
    const std::vector<std::string> named = {"", WZGCloudService::google_dir() + "/WazeloMaths-Google-index.txt",
                                            share + "/WazeloMaths-Local-index.txt"};
    for (std::size_t i = 0; i < services.size(); ++i)
        EXPECT_EQ(services[i]->index_file_name(), named[i]) << i;

    WZApplication::release_instance();
    for (std::size_t i = 0; i < services.size(); ++i) {
        (void)services[i]->check_thread(); // no index to look for: nothing to tell
        EXPECT_EQ(services[i]->index_file_name(), "") << i;
        EXPECT_EQ(WZApplication::get_instance(), nullptr) << i;
        if (WZApplication* made = WZApplication::get_instance()) {
            WZApplication::release_instance();
            delete made;
        }
    }
    WZApplication::register_instance(app, false);
    for (std::size_t i = 0; i < services.size(); ++i)
        EXPECT_EQ(services[i]->index_file_name(), named[i]) << i;
    WZiCloudService::stop_service();
}

TEST(WZCloudFile, TheStateIsTheFirstQueryThatApplies)
{
    struct Probe : WZCloudFile
    {
        bool available = true, init = false, down = false, up = false;
        bool is_available() const override { return available; }
        bool init_in_progress() const override { return init; }
        bool download_in_progress() const override { return down; }
        bool upload_in_progress() const override { return up; }
    };
    const struct
    {
        const char* name;
        bool available, init, down, up;
        int state;
    } cases[] = {
        {"ready", true, false, false, false, WZCloudFile::E_Ready},
        {"unavailable whatever else", false, true, true, true, WZCloudFile::E_Unavailable},
        {"initialising before downloading", true, true, true, false, WZCloudFile::E_Initialising},
        {"downloading before uploading", true, false, true, true, WZCloudFile::E_Downloading},
        {"uploading", true, false, false, true, WZCloudFile::E_Uploading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.available = c.available;
        probe.init = c.init;
        probe.down = c.down;
        probe.up = c.up;
        EXPECT_EQ(probe.get_state(), c.state);
    }
    Probe named;
    named.set_filename("C:\\data\\maths\\Practice.zavozar");
    EXPECT_EQ(named.get_filename(), "Practice.zavozar");
}
