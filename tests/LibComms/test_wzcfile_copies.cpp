// A cloud index entry's copy: its name, and reading it when it changed,
// went missing or came back.
#include "LibComms/cloud/wzcfile.h"
#include "LibCore/error/wzerrcodes.h"
#include "tests/LibComms/cloudtest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(WZCFileCopies, TheCopyIsNamedAfterTheHostAndTheFilesLastPathComponent)
{
    const struct
    {
        const char* file;
        const char* host;
        const char* copy;
    } rows[] = {
        {"/home/me/Maths.zavozar", "laptop", "laptop@Maths.zavozar"},
        {"C:\\Users\\me\\Maths.zavozar", "laptop", "laptop@Maths.zavozar"},
        {"docs/old\\Maths.zavozar", "tablet", "tablet@Maths.zavozar"},
        {"Maths.zavozar", "laptop", "laptop@Maths.zavozar"},
        {"/home/me/Maths.zavozar", "", "@Maths.zavozar"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(WZCFile::host_filename(row.file, row.host), row.copy);
        EXPECT_EQ(WZCFile(row.file, row.host).get_hostfile(), row.copy);
    }
}

TEST(WZCFileCopies, ACopyThatWentMissingReadsAsNoDataAndIsReadAgainWhenItComesBack)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/other@Maths.zavozar";
    wztest::write_file(path, "first\n");
    cloudtest::set_mtime(path, cloudtest::C_Start);
    WZCFile entry;
    ASSERT_EQ(entry.check_read(path), WZErrC_ok);
    ASSERT_TRUE(entry.has_data());
    EXPECT_EQ(entry.pop_data(), "first\n");
    const WZDate recorded = entry.get_lastmodified();
    ASSERT_TRUE(recorded.is_ok());

    // The read above recorded a time and its text was popped, so the entry holds no data when the
    // copy goes away. A missing copy has to answer WZErrC_ok, on the first check and on repeated
    // ones.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(entry.check_read(path), WZErrC_ok);
    EXPECT_FALSE(entry.has_data());
    EXPECT_EQ(entry.get_lastmodified(), recorded) << "the time of the last good read stays";
    EXPECT_EQ(entry.check_read(path), WZErrC_ok) << "and again, without a report";
    EXPECT_FALSE(entry.has_data());

    wztest::write_file(path, "second\n");
    // A minute past the recorded time, so the copy that came back differs from the last good read
    // and the final check has a new time to find.
    cloudtest::set_mtime(path, cloudtest::C_Start + 60);
    ASSERT_EQ(entry.check_read(path), WZErrC_ok);
    EXPECT_EQ(entry.pop_data(), "second\n");
    EXPECT_FALSE(entry.get_lastmodified() == recorded);
}
