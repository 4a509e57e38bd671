// Copies made without writing the bytes again: whichever way the file system
// allows (a clone, a second name, or the plain copy), the target holds the
// source's text and stays it when the source is later replaced by rename.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/common/wztest.h"

#include <QDir>

namespace {

struct stat stat_of(const std::string& path)
{
    struct stat info
    {};
    ::stat(path.c_str(), &info);
    return info;
}

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    for (const QString& name : QDir(QString::fromStdString(dir)).entryList(all, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

} // namespace

TEST(WZFileUtilsClone, TheCopyKeepsItsTextWhenTheSourceIsReplacedOrItsModeChanges)
{
    struct Row
    {
        const char* name;
        bool mayLink;
        mode_t sourceMode;
        bool targetBefore;
    };
    const Row rows[] = {
        {"a second name allowed", true, 0644, false},
        {"a second name allowed, over an older copy", true, 0600, true},
        {"no second name", false, 0644, true},
        {"a read-only source is never shared", true, 0444, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string from = dir + "/doc";
        const std::string to = dir + "/copies/doc.lkg";
        wztest::write_file(from, std::string("first\r\n\0text", 13));
        ASSERT_EQ(0, ::chmod(from.c_str(), row.sourceMode));
        if (row.targetBefore) {
            ASSERT_EQ(WZErrC_ok, wz_create_dir(dir + "/copies", true));
            wztest::write_file(to, "older copy");
        }
        ASSERT_EQ(WZErrC_ok, wz_clone_file(from, to, row.mayLink, /*create_folder=*/true));
        EXPECT_EQ(wztest::read_file(from), wztest::read_file(to));
        EXPECT_EQ(std::vector<std::string>{"doc.lkg"}, names_in(dir + "/copies")) << "nothing left beside it";
        const struct stat copy = stat_of(to);
        EXPECT_EQ(S_IRUSR | S_IWUSR, copy.st_mode & (S_IRUSR | S_IWUSR)) << "the owner may replace it";
        if (!row.mayLink || row.sourceMode == 0444) {
            EXPECT_NE(stat_of(from).st_ino, copy.st_ino);
        }
        EXPECT_EQ(row.sourceMode, stat_of(from).st_mode & 07777) << "the source keeps its mode";

        // The source is replaced as the document is, by the durable write.
        WZWriteOptions options;
        ASSERT_EQ(0, ::chmod(from.c_str(), 0644));
        ASSERT_EQ(WZErrC_ok, wz_write_file(from, "second text", options));
        EXPECT_EQ(std::string("first\r\n\0text", 13), wztest::read_file(to));

        // Copying again replaces the copy, also when it already shares the file.
        ASSERT_EQ(WZErrC_ok, wz_clone_file(from, to, row.mayLink, false));
        ASSERT_EQ(WZErrC_ok, wz_clone_file(from, to, row.mayLink, false));
        EXPECT_EQ("second text", wztest::read_file(to));
        EXPECT_EQ(std::vector<std::string>{"doc.lkg"}, names_in(dir + "/copies"));
    }
}

TEST(WZFileUtilsClone, FailuresAreTheWarningsOfThePlainCopy)
{
    const std::string dir = wztest::temp_dir();
    const std::string to = dir + "/to";
    wztest::write_file(to, "precious");
    const int missing = wz_clone_file(dir + "/missing", to, true, false);
    EXPECT_TRUE(iswzwarn(missing) && !iswzerr(missing));
    EXPECT_EQ(WZErrC_FileNotExist, get_wzerror()->get_code());
    get_wzerror()->clear_all();
    EXPECT_EQ("precious", wztest::read_file(to));

    // A folder as the source: nothing to share, and the plain copy refuses it.
    ASSERT_EQ(WZErrC_ok, wz_create_dir(dir + "/folder", true));
    const int folder = wz_clone_file(dir + "/folder", to, true, false);
    EXPECT_TRUE(iswzwarn(folder) && !iswzerr(folder));
    get_wzerror()->clear_all();
    EXPECT_EQ("precious", wztest::read_file(to));
    EXPECT_EQ((std::vector<std::string>{"folder", "to"}), names_in(dir));
}
