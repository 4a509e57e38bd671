#include "tests/common/wztest.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wztest {

namespace {
std::string make_root()
{
    char pattern[] = "/tmp/wztest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        throw std::runtime_error("cannot create the test folder");
    return dir;
}
} // namespace

const std::string& root_dir()
{
    static const std::string root = make_root();
    return root;
}

std::string temp_dir()
{
    static std::atomic<int> counter{0};
    const std::string path = root_dir() + "/tmp" + std::to_string(++counter);
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace wztest
