// The mirror folder's files and the sync cycle, without the network.
//   Changes:  the local side has changed when its time, size or content
//             differ from those last in step, the remote side when its time
//             differs from the last seen; a push moves the remote time on.
//   Scan:     a file is sent when its content differs from its last step
//             (kept across runs), never by its time; only plain files are
//             mirrored, temporary files of killed writes are removed;
//             vanished files leave only when in step.
//   Timer:    the interval grows by half per run up to two minutes.
//   Pull:     a download is written whole, with the remote time.
#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/web/wzwebfile.h"
#include "LibComms/web/wzwebservice.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfile.h"

#include "tests/LibComms/cloudtest.h"
#include "tests/LibComms/webstandin.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using cloudtest::at;
using cloudtest::C_Start;

// A file of the given time in a fresh folder, as the scan would see it.
WZFile file_at(const std::string& folder, long seconds)
{
    const std::string path = folder + "/Practice.zavozar";
    wztest::write_file(path, "text\n");
    cloudtest::set_mtime(path, seconds);
    return WZFile(path);
}

// The hexadecimal MD5 digest of a text, as the drive lists it.
std::string md5_of(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

} // namespace

TEST(WZWebFile, ALocalChangeIsAnyChangeOfTimeSizeOrContentSinceTheLastStep)
{
    // In step after a download that carried another host's time; then the
    // local file is written again (or not) with the time it ends up with.
    const struct
    {
        const char* name;
        const char* content;
        long moved;
        bool push;
    } cases[] = {
        {"untouched", "pulled 1\n", 0, false},
        {"the same content written again in the same second", "pulled 1\n", 0, false},
        {"rewritten in the same second, same size", "local 22\n", 0, true},
        {"grown in the same second", "pulled 1 and more\n", 0, true},
        {"written one second later", "local 22\n", 1, true},
        {"written later", "local 22\n", 30, true},
        {"moved back (the pulled time came from a clock ahead of this one)", "local 22\n", -30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = wztest::temp_dir();
        const std::string path = folder + "/Practice.zavozar";
        WZWebFile file(WZFile{path});
        file.update_remote("id", at(C_Start));
        file.start_pull();
        ASSERT_EQ(file.complete_pull("pulled 1\n"), WZErrC_ok);
        if (std::string(c.name) != "untouched")
            wztest::write_file(path, c.content);
        cloudtest::set_mtime(path, C_Start + c.moved);
        EXPECT_EQ(file.update(WZFile(path), false), WZErrC_ok);
        EXPECT_EQ(file.needs_push(), c.push);
        // Flagged once: the next scan finds nothing new.
        file.set_remove(true);
        EXPECT_EQ(file.update(WZFile(path), false), WZErrC_ok);
        EXPECT_EQ(file.needs_push(), c.push);
        EXPECT_FALSE(file.needs_remove());
    }

    // A file first seen by a scan is in step as it then was.
    const std::string folder = wztest::temp_dir();
    WZWebFile seen(file_at(folder, C_Start));
    wztest::write_file(folder + "/Practice.zavozar", "txet\n");
    cloudtest::set_mtime(folder + "/Practice.zavozar", C_Start);
    EXPECT_EQ(seen.update(WZFile(folder + "/Practice.zavozar"), false), WZErrC_ok);
    EXPECT_TRUE(seen.needs_push()) << "same time and size, other content";
}

TEST(WZWebFile, APushCarriesATimeLaterThanTheRemoteOneLastSeen)
{
    const struct
    {
        const char* name;
        long remote; // 0: none seen
        long local;
        long pushed;
    } cases[] = {
        {"never listed", 0, C_Start, C_Start},
        {"the local write is later", C_Start - 10, C_Start, C_Start},
        {"written in the second of the remote time", C_Start, C_Start, C_Start + 1},
        {"the remote clock runs ahead", C_Start + 500, C_Start, C_Start + 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZWebFile file(file_at(wztest::temp_dir(), c.local));
        if (c.remote != 0)
            file.update_remote("id", at(c.remote));
        EXPECT_EQ(file.push_time(), at(c.pushed));
    }
}

TEST(WZWebFile, ARemoteChangeIsATimeThatDiffersFromTheLastSeen)
{
    const struct
    {
        const char* name;
        bool local;
        bool waitsForPush;
        long seenBefore; // 0: first seen now
        long remote;
        int state;
        const char* driveHolds = nullptr; // the content the drive's digest is of; nullptr: none given
    } cases[] = {
        {"first seen, same time as the local file", true, false, 0, C_Start, WZWebFile::E_InStep},
        {"first seen, another time", true, false, 0, C_Start + 50, WZWebFile::E_NeedsPull},
        {"first seen while a local change waits", true, true, 0, C_Start + 50, WZWebFile::E_NeedsPush},
        {"seen before, unchanged", true, false, C_Start + 50, C_Start + 50, WZWebFile::E_InStep},
        {"seen before, written by a host whose clock is behind", true, false, C_Start + 50, C_Start - 500,
         WZWebFile::E_NeedsPull},
        {"no local copy", false, false, 0, C_Start - 500, WZWebFile::E_NeedsPull},
        {"first seen, another time, the drive holds this content", true, false, 0, C_Start + 50, WZWebFile::E_InStep,
         "text\n"},
        {"first seen, another time, the drive holds another content", true, false, 0, C_Start + 50,
         WZWebFile::E_NeedsPull, "other\n"},
        {"seen before, a new time, the drive holds this content", true, false, C_Start + 50, C_Start - 500,
         WZWebFile::E_InStep, "text\n"},
        {"a local change waits, the drive holds it already", true, true, C_Start + 50, C_Start + 60,
         WZWebFile::E_InStep, "text\n"},
        {"no local copy, the drive gives its digest", false, false, 0, C_Start - 500, WZWebFile::E_NeedsPull, "text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = wztest::temp_dir();
        WZWebFile file(c.local ? file_at(folder, C_Start) : WZFile(folder + "/Missing.zavozar"));
        if (c.seenBefore != 0) {
            file.update_remote("id", at(c.seenBefore));
            file.mark_pushed(at(c.seenBefore));
        }
        if (c.waitsForPush)
            file.update(file_at(folder, C_Start), true);
        const std::string md5 = c.driveHolds != nullptr ? md5_of(c.driveHolds) : std::string();
        EXPECT_EQ(file.update_remote("id", at(c.remote), md5), WZErrC_ok);
        EXPECT_EQ(file.get_state(), c.state);
        EXPECT_EQ(file.get_id(), "id");
    }
}

TEST(WZWebFile, ADownloadIsWrittenWholeWithTheRemoteTimeOrNotAtAll)
{
    const std::string folder = wztest::temp_dir();
    WZWebFile file(WZFile(folder + "/A.zavozar"));
    file.update_remote("a1", at(C_Start - 500));
    file.start_pull();
    ASSERT_EQ(file.complete_pull("first\nsecond\n"), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(folder + "/A.zavozar"), "first\nsecond\n");
    EXPECT_EQ(cloudtest::mtime(folder + "/A.zavozar"), C_Start - 500);
    EXPECT_EQ(file.get_state(), WZWebFile::E_InStep);

    WZWebFile lost(WZFile(folder + "/gone/B.zavozar"));
    lost.update_remote("b1", at(C_Start - 500));
    lost.start_pull();
    EXPECT_TRUE(iswzwarn(lost.complete_pull("text\n")));
    get_wzerror()->clear_all();
    EXPECT_EQ(lost.get_state(), WZWebFile::E_NeedsPull) << "a failed write is not in step";
}

TEST(WZWebService, AFileIsSentWhenItsContentDiffersFromItsLastStepWhateverItsTime)
{
    // A run ends in step with the drive; the next run starts with the files
    // as the table leaves them, at times of any clock.
    const struct
    {
        const char* name;
        const char* content; // nullptr: untouched
        long moved;          // seconds the file's time moves
        bool push;
    } cases[] = {
        {"untouched", nullptr, 0, false},
        {"the same content written again by a clock five hours behind", "same\n", -5 * 3600, false},
        {"the same content written again by a clock five hours ahead", "same\n", 5 * 3600, false},
        {"other content, at the same time", "diff\n", 0, true},
        {"other content, by a clock ten minutes behind", "other\n", -600, true},
        {"other content, by a clock five hours ahead", "other\n", 5 * 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = wztest::temp_dir();
        const std::string path = folder + "/alpha@Practice.zavozar";
        wztest::write_file(path, "same\n");
        cloudtest::set_mtime(path, C_Start);
        {
            WZWebService last;
            ASSERT_EQ(last.initialise(folder), WZErrC_ok);
            ASSERT_EQ(last.scan(), WZErrC_ok);
            ASSERT_EQ(last.get_nfiles(), 1);
            EXPECT_FALSE(last.get_file(0)->needs_push()) << "no record: the listing decides";
            ASSERT_TRUE(last.get_file(0)->is_unknown());
            last.get_file(0)->update_remote("id1", at(C_Start + 7), md5_of("same\n"));
            EXPECT_EQ(last.get_file(0)->get_state(), WZWebFile::E_InStep) << "the drive holds this content";
            last.save_records();
        }
        if (c.content != nullptr)
            wztest::write_file(path, c.content);
        cloudtest::set_mtime(path, C_Start + c.moved);

        WZWebService next;
        ASSERT_EQ(next.initialise(folder), WZErrC_ok);
        ASSERT_EQ(next.scan(), WZErrC_ok);
        ASSERT_EQ(next.get_nfiles(), 1);
        const WZWebFile& file = *next.get_file(0);
        EXPECT_EQ(file.needs_push(), c.push);
        EXPECT_FALSE(file.is_unknown());
        EXPECT_EQ(file.get_id(), "id1");
        EXPECT_EQ(file.get_remote_modified(), at(C_Start + 7)) << "what this host last took";
    }
}

// A name of a temporary shape is no proof: "pc.home" syncing "maths.backup"
// has the copy "pc.home@maths.backup". The folder below holds real files
// and left-overs of killed writes; the verdict on each is worked out here
// from the folder's own contents.
TEST(WZWebService, AScanRemovesOnlyTheTemporaryFilesOfFilesTheFolderHoldsOrOfThisInstallation)
{
    cloudtest::install_store(); // the installation's id is kept
    const std::string folder = wztest::temp_dir();
    const std::string outside = wztest::temp_dir() + "/secret.txt";
    wztest::write_file(outside, "not ours\n");
    const std::string own = WZCloudService::install_id().substr(0, 8);
    const struct
    {
        const char* what;
        std::string name;
    } rows[] = {
        {"a copy of a dotted host, six-letter extension", "pc.home@maths.backup"},
        {"a copy and its earlier build's temporary", "alpha@Practice.zavozar"},
        {"", "alpha@Practice.zavozar.x7Y2kQ"},
        {"another installation's temporary beside its file", "alpha@Practice.zavozar.1a2b3c4d.tmp"},
        {"the index and its temporaries", "WazeloMaths-Google-index.txt"},
        {"", "WazeloMaths-Google-index.txt.0f-e9d8c.tmp"},
        {"", "WazeloMaths-Google-index.txt.Ab3dE9"},
        {"another application's index", "Other-Google-index.txt"},
        {"an earlier temporary whose file is gone", "beta@Gone.zavozar.Ab3dE9"},
        {"another installation's temporary whose file is gone", "beta@Gone.zavozar.9f8e7d6c.tmp"},
        {"this installation's temporary whose file is gone", "gamma@Notes.zavozar." + own + ".tmp"},
        {"a copy noted as written beside a file of its stem", "my.pc@notes.backup"},
        {"", "my.pc@notes"},
        {"a plain file with an extension", "notes.backup"},
    };
    std::set<std::string> names;
    for (const auto& r : rows)
        names.insert(r.name);
    // Temporary: written by this installation, or of the shape "<file>.<six
    // letters or digits>" or "<file>.<eight characters>.tmp" with <file> in
    // the folder; never a file the sync noted as its own write.
    const std::string noted = "my.pc@notes.backup";
    const auto temporary = [&](const std::string& name) {
        const auto ends = [&](const std::string& tail) {
            return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (name == noted)
            return false;
        if (ends("." + own + ".tmp"))
            return true;
        const bool tmp = ends(".tmp") && name.size() > 13 && name[name.size() - 13] == '.';
        const std::string stem = tmp ? name.substr(0, name.size() - 13) : name.substr(0, name.size() - 7);
        bool six = !tmp && name.size() > 7 && name[name.size() - 7] == '.';
        for (size_t i = name.size() - 6; six && i < name.size(); ++i)
            six = std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        return (tmp || six) && names.count(stem) > 0;
    };
    for (const auto& r : rows)
        wztest::write_file(folder + "/" + r.name, r.name + "\n");
    QDir(QString::fromStdString(folder)).mkdir("sub");
    QFile::link(QString::fromStdString(outside), QString::fromStdString(folder + "/link.txt"));

    WZWebService service;
    service.initialise(folder);
    service.note_written(noted, noted + "\n");
    ASSERT_EQ(service.scan(), WZErrC_ok);
    int mirrored = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const bool removed = temporary(r.name);
        EXPECT_EQ(QFile::exists(QString::fromStdString(folder + "/" + r.name)), !removed);
        EXPECT_EQ(service.find_file(r.name) != nullptr, !removed) << "mirrored";
        mirrored += removed ? 0 : 1;
    }
    EXPECT_EQ(service.get_nfiles(), mirrored) << "no folder, no link";

    // A later scan of the run removes nothing, and mirrors no left-over.
    wztest::write_file(folder + "/alpha@Practice.zavozar.Zz9Yy8", "half\n");
    ASSERT_EQ(service.scan(), WZErrC_ok);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/alpha@Practice.zavozar.Zz9Yy8")));
    EXPECT_EQ(service.find_file("alpha@Practice.zavozar.Zz9Yy8"), nullptr);

    // Gone from the folder: a file in step leaves, one waiting to be pushed
    // stays.
    service.find_file("notes.backup")->update(WZFile(folder + "/notes.backup"), /*force=*/true);
    QFile::remove(QString::fromStdString(folder + "/notes.backup"));
    QFile::remove(QString::fromStdString(folder + "/pc.home@maths.backup"));
    ASSERT_EQ(service.scan(), WZErrC_ok);
    ASSERT_EQ(service.get_nfiles(), mirrored - 1);
    EXPECT_NE(service.find_file("notes.backup"), nullptr);
}

TEST(WZWebService, TheIntervalGrowsByHalfAfterEachRunUpToTwoMinutes)
{
    WZWebService service;
    service.initialise(wztest::temp_dir());
    const int scans = service.get_scancount();
    service.wake_up();
    wztest::drain_events();
    EXPECT_EQ(service.get_scancount(), scans) << "no wake-up before start";

    ASSERT_EQ(service.start(), WZErrC_ok);
    EXPECT_EQ(service.get_interval(), WZWebService::C_MinInterval);
    std::vector<int> intervals;
    for (int i = 0; i < 8; ++i) {
        service.timer_triggred();
        intervals.push_back(service.get_interval());
    }
    EXPECT_EQ(intervals, (std::vector<int>{15000, 22500, 33750, 50625, 75937, 113905, 120000, 120000}));

    // Two wake-ups run the cycle twice.
    const int before = service.get_scancount();
    service.wake_up();
    service.wake_up();
    EXPECT_TRUE(wztest::wait_until([&] { return service.get_scancount() == before + 2; }));

    ASSERT_EQ(service.stop(), WZErrC_ok);
    const int stopped = service.get_scancount();
    service.wake_up();
    wztest::drain_events();
    EXPECT_EQ(service.get_scancount(), stopped) << "no wake-up after stop";
}
