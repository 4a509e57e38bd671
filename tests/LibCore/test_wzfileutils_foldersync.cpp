// A name that the file utilities create, rename or remove reaches the disk
// before the call returns: the folder that holds it is synced after the
// change, so that a power cut neither loses a new name nor brings back a
// removed one. Cache folders alone are made without those syncs.
//
// The worker (this binary again, run under strace) does one operation in a
// folder the test prepared; the test reads strace's record and looks for a
// successful sync of each folder after the call that changed the name.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const C_RootVariable = "WZ_FOLDERSYNC_ROOT";
const char* const C_RowVariable = "WZ_FOLDERSYNC_ROW";

// One operation: the call that changes the name (the start of the system
// call's name and the path it names, relative to the root) and the folders
// that must be synced after it. Every row starts from the folders "a" and
// "b" and the file "a/f".
struct Row
{
    const char* name;
    std::function<int(const std::string& root)> run;
    const char* call;
    const char* path;
    std::vector<std::string> folders;
    std::vector<std::string> unsynced = {}; // folders a cache folder's making leaves alone
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"delete", [](const std::string& root) { return wz_delete_file(root + "/a/f", true); }, "unlink", "a/f", {"a"}},
        {"rename to another folder",
         [](const std::string& root) { return wz_rename_file(root + "/a/f", root + "/b/g", false, false); },
         "rename",
         "b/g",
         {"a", "b"}},
        {"append to a new file",
         [](const std::string& root) { return wz_append_file(root + "/a/new", "x"); },
         "open",
         "a/new",
         {"a"}},
        {"durable write",
         [](const std::string& root) { return wz_write_file(root + "/a/f", "x"); },
         "rename",
         "a/f",
         {"a"}},
        {"new folders",
         [](const std::string& root) { return wz_create_dir(root + "/a/c/d", false); },
         "mkdir",
         "a/c",
         {"a", "a/c"}},
        {"new cache folders",
         [](const std::string& root) { return wz_create_dir(root + "/a/c/d", false, /*durable=*/false); },
         "mkdir",
         "a/c",
         {},
         {"a", "a/c"}},
    };
    return table;
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The index of the first successful call of the kind that names the path
// ("-y" spells a descriptor "3</path>", a path argument "\"/path\"").
size_t change_line(const std::vector<std::string>& lines, const std::string& call, const std::string& path)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (starts_with(lines[i], call) && lines[i].find("\"" + path + "\"") != std::string::npos
            && lines[i].find(" = -1") == std::string::npos)
            return i;
    return lines.size();
}

bool folder_synced_after(const std::vector<std::string>& lines, size_t from, const std::string& folder)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (starts_with(lines[i], "fsync(") && lines[i].find("<" + folder + ">)") != std::string::npos
            && lines[i].find(" = 0") != std::string::npos)
            return true;
    return false;
}

} // namespace

// The worker: run under strace by the test below.
TEST(WZFileUtilsFolderSync, DISABLED_Worker)
{
    const char* root = std::getenv(C_RootVariable);
    const char* row = std::getenv(C_RowVariable);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rows().at(static_cast<size_t>(std::atoi(row))).run(root), WZErrC_ok);
}

TEST(WZFileUtilsFolderSync, EveryChangedNameHasItsFolderSynced)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (./build.sh test installs it)";
    const QString program = QFile::symLinkTarget("/proc/self/exe");
    for (size_t r = 0; r < rows().size(); ++r) {
        const Row& row = rows()[r];
        SCOPED_TRACE(row.name);
        const std::string root = real_path(wztest::temp_dir());
        ASSERT_EQ(wz_create_dir(root + "/a", false), WZErrC_ok);
        ASSERT_EQ(wz_create_dir(root + "/b", false), WZErrC_ok);
        wztest::write_file(root + "/a/f", "data");
        const std::string trace = root + "/trace.txt";

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(C_RootVariable, QString::fromStdString(root));
        environment.insert(C_RowVariable, QString::number(static_cast<int>(r)));
        // The leak checker cannot stop the threads of a traced process.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        QProcess worker;
        worker.setProcessEnvironment(environment);
        worker.setProcessChannelMode(QProcess::MergedChannels);
        worker.start(strace,
                     {"-o", QString::fromStdString(trace), "-qq", "-y", "-e", "signal=none", "-e",
                      "trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,fsync", program,
                      "--gtest_also_run_disabled_tests", "--gtest_filter=WZFileUtilsFolderSync.DISABLED_Worker"});
        ASSERT_TRUE(worker.waitForFinished(120000));
        const std::string output = worker.readAll().toStdString();
        const std::vector<std::string> lines = lines_of(trace);
        if (worker.exitCode() != 0 && lines.empty())
            GTEST_SKIP() << "strace could not trace the worker here:\n" << output;
        ASSERT_EQ(worker.exitCode(), 0) << output;

        const size_t changed = change_line(lines, row.call, root + "/" + row.path);
        ASSERT_LT(changed, lines.size()) << "no " << row.call << " of " << row.path << " in the record";
        for (const std::string& folder : row.folders)
            EXPECT_TRUE(folder_synced_after(lines, changed + 1, root + "/" + folder))
                << folder << " is not synced after the change";
        for (const std::string& folder : row.unsynced)
            EXPECT_FALSE(folder_synced_after(lines, changed + 1, root + "/" + folder))
                << folder << " is synced, though what it holds may be lost";
    }
}
