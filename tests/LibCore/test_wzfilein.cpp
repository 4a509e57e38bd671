// Reading a file so that a read that fails is a failure, never its end:
//   WZFileIn - a file read through the stream and straight from its buffer
//              to its end; a folder, a missing file and a read that fails
//              (every later read ends at once, nothing throws); seeks; a
//              pipe or a device refused at once, never waited on.
//   WZFileUtilsRead - the whole-file read and the failure a reader raises,
//              the cause in words; a long read (whole, through the
//              stream, straight from its buffer) asks before each piece
//              whether to go on, and a no stops it as a read that fails.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file whose first read fails with EIO: the process's memory from address
// 0, which is never mapped.
const char* const C_FailingFile = "/proc/self/mem";

// Runs `open` (an open of the pipe at `fifo` for reading) on a thread of its
// own, and whether it returned without a writer at the pipe's other end.
// One that still waits after ten seconds (an open of a pipe blocks until a
// writer comes) is let go by a writer, so that the test ends either way.
bool returns_without_a_writer(const std::string& fifo, const std::function<void()>& open)
{
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread opener([&] {
        open();
        done.set_value();
    });
    const bool alone = returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!alone) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        returned.wait();
        if (writer >= 0)
            ::close(writer);
    }
    opener.join();
    return alone;
}

std::string whole_of(std::istream& in)
{
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line))
        out << line << (in.eof() ? "" : "\n");
    return out.str();
}

} // namespace

TEST(WZFileIn, ReadsAFileToItsEndThroughTheStreamOrItsBuffer)
{
    // Longer than the buffer, so that reads go past its end.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "last";
    const std::string path = wztest::temp_dir() + "/text";
    wztest::write_file(path, text);
    {
        WZFileIn in(path);
        ASSERT_TRUE(in.is_open());
        EXPECT_EQ(text, whole_of(in));
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(in.bad());
        EXPECT_EQ(0, in.failure());
        EXPECT_FALSE(in.read_failed());
        EXPECT_EQ(0, wz_stream_read_failure(in));
    }
    {
        WZFileIn in(path);
        std::string got(text.size() + 10, '\0');
        EXPECT_EQ(static_cast<std::streamsize>(text.size()),
                  in.rdbuf()->sgetn(&got[0], static_cast<std::streamsize>(got.size())));
        got.resize(text.size());
        EXPECT_EQ(text, got);
    }
    {
        // Seeks, as a reader of a file's end makes them.
        WZFileIn in(path);
        char first[5] = {};
        in.read(first, 4);
        EXPECT_EQ(std::string("line"), std::string(first));
        EXPECT_EQ(4, static_cast<long>(in.tellg()));
        in.seekg(-4, std::ios::end);
        std::string end;
        in >> end;
        EXPECT_EQ("last", end);
        in.clear();
        in.seekg(5);
        in >> end;
        EXPECT_EQ("0", end);
    }
}

// Reads of every size in turn, as the readers of a file make them: a byte
// at a time and a few bytes through the stream or its buffer (served from
// the buffer's block), and blocks of half a block or more (read straight
// into the reader's memory, after what the block still held), with a seek
// back now and then. Each gives the file's next bytes, and the position
// counts them, whatever came before.
TEST(WZFileIn, ReadsOfEverySizeInAnyOrderGiveTheFilesBytesInTurn)
{
    std::mt19937 random(20261217);
    std::string text(5 * C_ReadPieceBytes + 321, '\0');
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    const std::string path = wztest::temp_dir() + "/mixed";
    wztest::write_file(path, text);
    const size_t sizes[] = {1,
                            7,
                            100,
                            C_ReadPieceBytes / 2 - 1,
                            C_ReadPieceBytes / 2,
                            C_ReadPieceBytes - 37,
                            C_ReadPieceBytes,
                            3 * C_ReadPieceBytes};
    enum Way { Read, Buffer, Bytes, SeekBack, Ways };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WZFileIn in(path);
        ASSERT_TRUE(in.is_open());
        size_t at = 0;
        std::string trail; // each step (size/way), for the message
        while (at < text.size()) {
            const size_t size = sizes[random() % (sizeof sizes / sizeof sizes[0])];
            const Way way = static_cast<Way>(random() % Ways);
            trail += " " + std::to_string(size) + "/" + std::to_string(way);
            if (way == SeekBack) {
                at = at == 0 ? 0 : random() % at;
                in.clear();
                in.seekg(static_cast<std::streamoff>(at));
                ASSERT_EQ(static_cast<std::streamoff>(at), static_cast<std::streamoff>(in.tellg())) << trail;
                continue;
            }
            // A read is short only at the end.
            const size_t want = std::min(text.size() - at, way == Bytes ? std::min<size_t>(size, 100) : size);
            std::string got(way == Bytes ? want : size, '\0');
            if (way == Read) {
                in.read(&got[0], static_cast<std::streamsize>(size));
                got.resize(static_cast<size_t>(in.gcount()));
            } else if (way == Buffer) {
                got.resize(static_cast<size_t>(in.rdbuf()->sgetn(&got[0], static_cast<std::streamsize>(size))));
            } else {
                for (char& c : got)
                    c = static_cast<char>(in.get());
            }
            ASSERT_EQ(want, got.size()) << trail;
            ASSERT_TRUE(text.compare(at, want, got) == 0) << "the bytes at " << at << " after" << trail;
            at += want;
            if (at < text.size())
                ASSERT_EQ(static_cast<std::streamoff>(at), static_cast<std::streamoff>(in.tellg())) << trail;
        }
        EXPECT_EQ(text.size(), at);
        char more = 0;
        EXPECT_EQ(0, in.rdbuf()->sgetn(&more, 1));
        EXPECT_EQ(0, in.failure());
        EXPECT_FALSE(in.bad());
    }
}

TEST(WZFileIn, AFileThatIsNotThereOrAFolderIsNotOpened)
{
    const std::string dir = wztest::temp_dir();
    const struct
    {
        std::string path;
        int cause;
    } rows[] = {{dir + "/missing", ENOENT}, {dir, EISDIR}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        WZFileIn in(row.path);
        EXPECT_FALSE(in.is_open());
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(row.cause, in.failure());
        EXPECT_FALSE(in.read_failed());
        std::string line;
        EXPECT_FALSE(static_cast<bool>(std::getline(in, line)));
        char byte = 0;
        EXPECT_EQ(0, in.rdbuf()->sgetn(&byte, 1));
    }
}

// What is not a regular file (a named pipe, a device) is refused by the
// open itself, before anything could wait on it: a pipe with no writer
// does not hold the reader, and the cause is told in words.
TEST(WZFileIn, APipeOrADeviceIsRefusedAtOnceInWords)
{
    const std::string fifo = wztest::temp_dir() + "/pipe";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        int failure = 0;
        bool opened = true;
        std::string told;
        ASSERT_TRUE(returns_without_a_writer(fifo, [&] {
            WZFileIn in(path);
            opened = in.is_open();
            failure = in.failure();
            if (!opened)
                (void)in.raise_failure(WZErrSeverityWarning, "here:1"); // read below
            told = get_wzerror()->get_details(WZErrAspectUser);
        })) << "the open waited for a writer";
        EXPECT_FALSE(opened);
        EXPECT_EQ(EINVAL, failure);
        EXPECT_EQ(path + " could not be read: it is no file (a pipe, a device or a socket has that name).", told);
        get_wzerror()->clear_all();

        std::string text = "before";
        ASSERT_TRUE(
            returns_without_a_writer(fifo, [&] { (void)wz_read_file(path, text, WZErrSeverityWarning); })) // read below
            << "the whole read waited for a writer";
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
        EXPECT_EQ(path + " could not be read: it is no file (a pipe, a device or a socket has that name).",
                  get_wzerror()->get_details(WZErrAspectUser));
        get_wzerror()->clear_all();

        bool exists = true;
        ASSERT_TRUE(returns_without_a_writer(fifo, [&] { exists = wz_file_exists(path.c_str()); }))
            << "the look waited for a writer";
    }
}

TEST(WZFileIn, AReadThatFailsEndsTheInputForGoodAndThrowsNothing)
{
    struct stat info
    {};
    if (::stat(C_FailingFile, &info) != 0 || !S_ISREG(info.st_mode))
        GTEST_SKIP() << C_FailingFile << " is not there as a file on this system";
    WZFileIn in(C_FailingFile);
    ASSERT_TRUE(in.is_open());
    std::string line;
    EXPECT_FALSE(static_cast<bool>(std::getline(in, line)));
    EXPECT_TRUE(in.bad());
    EXPECT_TRUE(in.read_failed());
    EXPECT_EQ(EIO, in.failure());
    EXPECT_EQ(EIO, wz_stream_read_failure(in));
    std::string named;
    EXPECT_EQ(EIO, wz_read_failure_of(in.rdbuf(), &named));
    EXPECT_EQ(C_FailingFile, named);
    // Straight from the buffer too, as a reader of blocks reads: the end,
    // and no exception; and no read after the failure is tried again.
    char block[64];
    EXPECT_EQ(0, in.rdbuf()->sgetn(block, sizeof block));
    EXPECT_EQ(std::char_traits<char>::eof(), in.rdbuf()->sgetc());
    EXPECT_EQ(-1, static_cast<long>(in.rdbuf()->pubseekoff(0, std::ios::beg)));
    EXPECT_EQ(EIO, in.failure());

    const int raised = in.raise_failure(WZErrSeverityWarning, "here:1");
    EXPECT_TRUE(iswzwarn(raised));
    EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
    EXPECT_EQ(std::string(C_FailingFile) + " could not be read: the device is gone.",
              get_wzerror()->get_details(WZErrAspectUser));
    get_wzerror()->clear_all();
}

TEST(WZFileUtilsRead, AWholeReadTellsTheCauseOfItsFailureInWords)
{
    const std::string dir = wztest::temp_dir();
    const std::string file = dir + "/text";
    wztest::write_file(file, "one\ntwo");
    std::string text = "before";
    ASSERT_EQ(WZErrC_ok, wz_read_file(file, text));
    EXPECT_EQ("one\ntwo", text);

    struct stat info
    {};
    const bool failing = ::stat(C_FailingFile, &info) == 0 && S_ISREG(info.st_mode);
    const struct
    {
        std::string path;
        const char* words;
    } rows[] = {
        {dir, "a folder has that name"},
        {dir + "/missing", "it is not there"},
        {C_FailingFile, "the device is gone"},
    };
    for (const auto& row : rows) {
        if (row.path == C_FailingFile && !failing)
            continue;
        SCOPED_TRACE(row.path);
        text = "before";
        const int read = wz_read_file(row.path, text, WZErrSeverityWarning);
        EXPECT_TRUE(iswzwarn(read));
        EXPECT_FALSE(iswzerr(read));
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
        EXPECT_EQ(row.path + " could not be read: " + row.words + ".", get_wzerror()->get_details(WZErrAspectUser));
        get_wzerror()->clear_all();
    }
    // A file this user may not read: told so, not as a folder that cannot
    // be written.
    EXPECT_TRUE(iswzwarn(wz_read_failure("/a/b", EACCES, WZErrSeverityWarning, "here:1")));
    EXPECT_EQ("/a/b could not be read: this user may not read it.", get_wzerror()->get_details(WZErrAspectUser));
    get_wzerror()->clear_all();
}

TEST(WZFileUtilsRead, ALongReadAsksBeforeEachPieceAndStopsWhenToldNo)
{
    // Five whole pieces and part of a sixth, each byte telling its place.
    std::string text;
    for (size_t i = 0; text.size() < 5 * C_ReadPieceBytes + 123; ++i)
        text += std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    text.resize(5 * C_ReadPieceBytes + 123);
    const size_t pieces = (text.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes;
    const std::string path = wztest::temp_dir() + "/long";
    wztest::write_file(path, text);

    // Each way of reading a file, with the question asked: what it read, and
    // whether the read failed and why (an errno).
    struct Read
    {
        std::string got;
        int failure = 0;
    };
    const struct
    {
        const char* name;
        std::function<Read(const WZReadGoOn&)> read;
    } readers[] = {
        {"whole (wz_read_file)",
         [&](const WZReadGoOn& goOn) {
             Read read;
             if (iswzwarn(wz_read_file(path, read.got, WZErrSeverityWarning, goOn))) {
                 read.failure = ECANCELED;
                 EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
                 EXPECT_EQ(path + " could not be read: the read was stopped.",
                           get_wzerror()->get_details(WZErrAspectUser));
                 get_wzerror()->clear_all();
             }
             return read;
         }},
        {"through the stream (WZFileIn)",
         [&](const WZReadGoOn& goOn) {
             Read read;
             WZFileIn in(path, goOn);
             read.got = whole_of(in);
             read.failure = in.failure();
             EXPECT_EQ(read.failure != 0, in.bad());
             EXPECT_EQ(read.failure, wz_stream_read_failure(in));
             return read;
         }},
        {"straight from its buffer (WZFileIn)",
         [&](const WZReadGoOn& goOn) {
             Read read;
             WZFileIn in(path, goOn);
             read.got.resize(text.size() + 10);
             read.got.resize(
                 static_cast<size_t>(in.rdbuf()->sgetn(&read.got[0], static_cast<std::streamsize>(read.got.size()))));
             read.failure = in.failure();
             return read;
         }},
        {"in blocks a little short of a piece, as a reader of lines asks (WZFileIn)",
         [&](const WZReadGoOn& goOn) {
             Read read;
             WZFileIn in(path, goOn);
             std::string block(C_ReadPieceBytes - 37, '\0');
             const auto size = static_cast<std::streamsize>(block.size());
             // Until a read comes short: the end, or a failure.
             for (std::streamsize got = size; got == size;) {
                 got = in.rdbuf()->sgetn(&block[0], size);
                 read.got.append(block, 0, static_cast<size_t>(std::max<std::streamsize>(got, 0)));
             }
             read.failure = in.failure();
             return read;
         }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        // Told to go on: the whole file, asked before each piece (and at
        // most once more, at its end).
        size_t asked = 0;
        const Read whole = reader.read([&asked] {
            ++asked;
            return true;
        });
        EXPECT_EQ(0, whole.failure);
        EXPECT_TRUE(whole.got == text) << "the whole file is read";
        EXPECT_GE(asked, pieces);
        EXPECT_LE(asked, pieces + 1);
        // Told no at each piece in turn: the read stops there for good
        // (nothing is asked after the no) and fails as stopped, having read
        // no more than the pieces before it.
        for (size_t no = 1; no <= pieces; ++no) {
            SCOPED_TRACE("no at piece " + std::to_string(no));
            size_t asks = 0;
            const Read stopped = reader.read([&asks, no] { return ++asks < no; });
            EXPECT_EQ(no, asks) << "nothing is asked after the no";
            EXPECT_EQ(ECANCELED, stopped.failure);
            EXPECT_LE(stopped.got.size(), (no - 1) * C_ReadPieceBytes);
            EXPECT_TRUE(text.compare(0, stopped.got.size(), stopped.got) == 0) << "what was read is the file's start";
        }
    }
    // A reader that raises a stopped read says so in words.
    EXPECT_TRUE(iswzwarn(wz_read_failure("/a/b", ECANCELED, WZErrSeverityWarning, "here:1")));
    EXPECT_EQ("/a/b could not be read: the read was stopped.", get_wzerror()->get_details(WZErrAspectUser));
    get_wzerror()->clear_all();
}
