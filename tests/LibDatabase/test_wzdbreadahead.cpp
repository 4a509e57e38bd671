// A document's text read whole ahead of its load (WZDBReadAhead).
//   WZDBReadAhead - the load parses the text read ahead while the file at
//                   its path is still the file read (the file's reads
//                   failing meanwhile, it still opens from what was read),
//                   and reads the file again once it was replaced or
//                   written in place since, or when the text read was
//                   another file's; a file that is not there, a folder, a
//                   read that fails part-way or a read told to stop hold
//                   nothing, and the load reads the file itself; a damaged
//                   text read ahead is refused as the file would be; a
//                   file that is no document is read no further than its
//                   first piece and refused at its first line; a text
//                   larger than memory is refused in words, unread; the
//                   read asks its pace before each piece, and the load
//                   reads the pieces in place, letting each go once past
//                   it, and opens a text of many pieces whole
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbreadahead.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/sysinfo.h>

TEST(WZDBReadAhead, TheLoadTakesTheTextReadOnlyWhileItIsStillTheFile)
{
    wztest::TestClock clock;
    enum class Meanwhile { Nothing, SavedOver, WrittenInPlace, OtherFile };
    const struct
    {
        const char* name;
        Meanwhile meanwhile;
        std::vector<std::string> opened;
    } rows[] = {
        {"nothing: the text read opens, though the file cannot be read now", Meanwhile::Nothing, {"a", "b"}},
        {"another text saved at the path: it is read and opens", Meanwhile::SavedOver, {"c"}},
        {"the file written in place: it is read and opens", Meanwhile::WrittenInPlace, {"c"}},
        {"the text read was another file's: the path's own opens", Meanwhile::OtherFile, {"a", "b"}},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string stem = wztest::temp_dir() + "/ahead" + std::to_string(made++);
        const std::string path = stem + ".T";
        const std::string other = stem + "other.T";
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"a", "b"}));
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(other, {"c"}));

        WZDBReadAhead ahead = WZDBReadAhead::of_file(row.meanwhile == Meanwhile::OtherFile ? other : path);
        ASSERT_TRUE(ahead.held());
        switch (row.meanwhile) {
        case Meanwhile::Nothing:
        case Meanwhile::OtherFile:
            break;
        case Meanwhile::SavedOver:
            std::filesystem::remove(path);
            ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"c"}));
            break;
        case Meanwhile::WrittenInPlace: {
            // The same file (its inode kept) holds the other text now.
            const std::string text = wztest::read_file(other);
            std::fstream in(path, std::ios::in | std::ios::out | std::ios::binary);
            in.write(text.data(), static_cast<std::streamsize>(text.size()));
            in.close();
            std::filesystem::resize_file(path, text.size());
            break;
        }
        }
        // The document's own file cannot be opened from here on: only what
        // was read ahead opens without it.
        std::unique_ptr<syscallfaults::Fault> unreadable;
        if (row.meanwhile == Meanwhile::Nothing)
            unreadable = std::make_unique<syscallfaults::Fault>(
                syscallfaults::Call::OpenRead, EIO, syscallfaults::ends_with("/" + path.substr(path.rfind('/') + 1)));

        WZDatabase db("T");
        db.set_next_read_ahead(std::move(ahead));
        ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false))
            << get_wzerror()->get_details(WZErrAspectUser);
        unreadable.reset();
        EXPECT_EQ(row.opened, overlaytest::notes_of(db));
        ASSERT_EQ(WZErrC_ok, db.unload());

        // The next load alone takes it: a later one reads the file.
        if (row.meanwhile == Meanwhile::Nothing) {
            WZDatabase again("T");
            const syscallfaults::Fault fault(syscallfaults::Call::OpenRead, EIO,
                                             syscallfaults::ends_with("/" + path.substr(path.rfind('/') + 1)));
            EXPECT_TRUE(iswzwarn(WZ_CATCH_VALUE(again.load(path, false, "", true, false, false))));
            EXPECT_GT(fault.failed(), 0);
            (void)WZ_CATCH_VALUE(again.unload_failed_open());
        }
        get_wzerror()->clear_all();
    }
}

TEST(WZDBReadAhead, HoldsNothingOfAFileItCouldNotReadWhole)
{
    wztest::TestClock clock;
    get_wzerror()->clear_all();
    const std::string path = wztest::temp_dir() + "/whole.T";
    ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"a", "b"}));
    const std::string folder = wztest::temp_dir() + "/afolder.T";
    std::filesystem::create_directories(folder);
    enum class Trouble { None, NotThere, Folder, ReadFails, Stopped };
    const struct
    {
        const char* name;
        Trouble trouble;
    } rows[] = {
        {"none: the whole text is held", Trouble::None}, {"no file at the path", Trouble::NotThere},
        {"a folder at the path", Trouble::Folder},       {"a read that fails part-way", Trouble::ReadFails},
        {"a read told to stop", Trouble::Stopped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<syscallfaults::Fault> fault;
        if (row.trouble == Trouble::ReadFails)
            fault = std::make_unique<syscallfaults::Fault>(syscallfaults::Call::Read, EIO,
                                                           syscallfaults::ends_with("/whole.T"));
        const WZDBReadPace pace([&row] { return row.trouble != Trouble::Stopped; });
        const std::string read = row.trouble == Trouble::NotThere ? path + ".gone"
                                 : row.trouble == Trouble::Folder ? folder
                                                                  : path;
        WZDBReadAhead ahead = WZDBReadAhead::of_file(read);
        EXPECT_EQ(row.trouble == Trouble::None, ahead.held());
        if (row.trouble == Trouble::None) {
            EXPECT_EQ(wztest::read_file(path), ahead.text());
            EXPECT_TRUE(ahead.still_the_file());
        }
        EXPECT_EQ(0, get_wzerror()->get_num_pending()) << "a read ahead tells nothing";
        get_wzerror()->clear_all();
    }
}

TEST(WZDBReadAhead, ADamagedTextReadAheadIsRefusedAsTheFileWouldBe)
{
    wztest::TestClock clock;
    enum class Damage { CutAtItsEnd, ByteChanged, OverwrittenInPlace };
    const struct
    {
        const char* name;
        Damage damage;
    } rows[] = {
        {"its last bytes cut off (the end's line gone)", Damage::CutAtItsEnd},
        {"a byte of a record changed", Damage::ByteChanged},
        {"letters written over its middle, its size kept", Damage::OverwrittenInPlace},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "damaged" + std::to_string(made++) + ".T";
        const std::string path = wztest::temp_dir() + "/" + name;
        ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, {"a", "b"}));
        std::string text = wztest::read_file(path);
        if (row.damage == Damage::CutAtItsEnd) {
            text.resize(text.size() - 3);
        } else if (row.damage == Damage::OverwrittenInPlace) {
            const size_t at = text.size() / 2 - std::min<size_t>(100, text.size() / 4);
            text.replace(at, std::min<size_t>(200, text.size() / 2), std::min<size_t>(200, text.size() / 2), 'X');
        } else {
            // A letter in the middle of the text, in a record.
            size_t at = text.size() / 2;
            while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at])))
                ++at;
            ASSERT_LT(at, text.size());
            text[at] = text[at] == 'q' ? 'r' : 'q';
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        WZDBReadAhead ahead = WZDBReadAhead::of_file(path);
        ASSERT_TRUE(ahead.held());
        // Only the text read ahead can be read: the file cannot be opened.
        const syscallfaults::Fault unreadable(syscallfaults::Call::OpenRead, EIO, syscallfaults::ends_with("/" + name));

        WZDatabase db("T");
        db.set_next_read_ahead(std::move(ahead));
        EXPECT_TRUE(iswzwarn(WZ_CATCH_VALUE(db.load(path, false, "", true, false, false))));
        EXPECT_EQ(0, unreadable.failed());
        EXPECT_NE(std::string::npos, get_wzerror()->get_details(WZErrAspectUser).find("contains invalid data"))
            << get_wzerror()->get_details(WZErrAspectUser);
        EXPECT_TRUE(overlaytest::notes_of(db).empty() || !db.is_loaded());
        (void)WZ_CATCH_VALUE(db.unload_failed_open());
        get_wzerror()->clear_all();
    }
}

namespace {

// Counts the asks of this thread's pace for its life, answering yes until
// `yeses` have been answered (-1: always).
struct CountedPace
{
    explicit CountedPace(int yeses = -1)
        : yeses(yeses)
        , pace([this] { return ++asks <= this->yeses || this->yeses < 0; })
    {
    }
    const int yeses;
    int asks = 0;
    WZDBReadPace pace;
};

// The pieces of C_ReadPieceBytes a text of `bytes` is read in.
int slices_of(long long bytes)
{
    return static_cast<int>((bytes + static_cast<long long>(C_ReadPieceBytes) - 1)
                            / static_cast<long long>(C_ReadPieceBytes));
}

} // namespace

// A file that is no document, however large, is read no further than its
// first piece, and the load refuses it at its first line without opening
// the file again: a disk's hole of zeros, a long text of letters with no
// line end, a text whose first line is another program's.
TEST(WZDBReadAhead, AFileThatIsNoDocumentIsReadOnlyToItsFirstPiece)
{
    wztest::TestClock clock;
    const long long size = 64ll * 1024 * 1024;
    enum class Kind { Zeros, Letters, OtherFirstLine };
    const struct
    {
        const char* name;
        Kind kind;
    } rows[] = {
        {"zeros (a sparse file)", Kind::Zeros},
        {"letters and no line end", Kind::Letters},
        {"another program's first line", Kind::OtherFirstLine},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "nodoc" + std::to_string(made++) + ".T";
        const std::string path = wztest::temp_dir() + "/" + name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (row.kind == Kind::Letters)
                out << std::string(3 * WZDBReadAhead::C_PieceBytes, 'x');
            if (row.kind == Kind::OtherFirstLine)
                out << "%PDF-1.7\n" << std::string(3 * WZDBReadAhead::C_PieceBytes, 'y');
        }
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));

        WZDBReadAhead ahead;
        int asks = 0;
        {
            CountedPace counted;
            ahead = WZDBReadAhead::of_file(path);
            asks = counted.asks;
        }
        ASSERT_TRUE(ahead.held());
        EXPECT_EQ(0, ahead.refusal());
        EXPECT_LE(asks, slices_of(WZDBReadAhead::C_PieceBytes)) << "read beyond its first piece";
        EXPECT_LE(ahead.text().size(), WZDBReadAhead::C_PieceBytes);
        EXPECT_TRUE(ahead.still_the_file());

        // The load looks at the text's end (the journal's mark) and reads
        // nothing else of it.
        const syscallfaults::Fault reads(syscallfaults::Call::Read, 0, syscallfaults::ends_with("/" + name));
        WZDatabase db("T");
        db.set_next_read_ahead(std::move(ahead));
        EXPECT_TRUE(iswzwarn(WZ_CATCH_VALUE(db.load(path, false, "", true, false, false))));
        EXPECT_LE(reads.failed(), 2) << "the load read the file again";
        EXPECT_NE(std::string::npos, get_wzerror()->get_details(WZErrAspectUser).find(" contains invalid data."))
            << get_wzerror()->get_details(WZErrAspectUser);
        EXPECT_FALSE(db.is_loaded());
        (void)WZ_CATCH_VALUE(db.unload_failed_open());
        EXPECT_EQ(size, static_cast<long long>(std::filesystem::file_size(path)));
        get_wzerror()->clear_all();
    }
}

// A document larger than the memory the machine has is refused before a
// byte of it is read, and the load tells so in words, as a read that
// failed: nothing is loaded, asked or changed.
TEST(WZDBReadAhead, ATextLargerThanMemoryIsRefusedInWordsUnread)
{
    wztest::TestClock clock;
    struct sysinfo machine = {};
    ASSERT_EQ(0, ::sysinfo(&machine));
    const long long memory = (static_cast<long long>(machine.totalram) + static_cast<long long>(machine.totalswap))
                             * static_cast<long long>(machine.mem_unit);
    const std::string name = "huge.T";
    const std::string path = wztest::temp_dir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << WZDatabase::C_DlmtDBIdentifier << "\n";
    std::error_code sparse;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(2 * memory), sparse);
    if (sparse)
        GTEST_SKIP() << "no file of " << 2 * memory << " bytes can be made here: " << sparse.message();

    WZDBReadAhead ahead;
    int asks = 0;
    {
        CountedPace counted;
        ahead = WZDBReadAhead::of_file(path);
        asks = counted.asks;
    }
    EXPECT_EQ(0, asks) << "nothing of it was to be read";
    ASSERT_TRUE(ahead.held());
    EXPECT_EQ(ENOMEM, ahead.refusal());

    // The load looks at the text's end (the journal's mark) and reads
    // nothing else of it.
    const syscallfaults::Fault reads(syscallfaults::Call::Read, 0, syscallfaults::ends_with("/" + name));
    WZDatabase db("T");
    db.set_next_read_ahead(std::move(ahead));
    const int loaded = WZ_CATCH_VALUE(db.load(path, false, "", true, false, false));
    EXPECT_TRUE(iswzwarn(loaded));
    EXPECT_LE(reads.failed(), 2) << "the load read the file itself";
    EXPECT_EQ(WZErrC_FileRead, get_wzerror()->get_code());
    EXPECT_EQ(path + " could not be read: there is not enough memory for it.",
              get_wzerror()->get_details(WZErrAspectUser));
    EXPECT_FALSE(db.is_loaded());
    (void)WZ_CATCH_VALUE(db.unload_failed_open());
    EXPECT_EQ(2 * memory, static_cast<long long>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
    get_wzerror()->clear_all();
}

// The read ahead asks its pace before every piece it reads, and stops at
// the first no with nothing held; the load's reader asks before every
// slice it is handed, and lets each piece go once it has read past it, so
// that only the last (for a look at the end) can be read again.
TEST(WZDBReadAhead, EveryPieceIsAskedForAndLetGoOnceReadPast)
{
    const std::string path = wztest::temp_dir() + "/pieces.T";
    std::string text = WZDatabase::C_DlmtDBIdentifier + "\n";
    for (int line = 0; text.size() < 3 * WZDBReadAhead::C_PieceBytes + 12345; ++line)
        text += "line " + std::to_string(line) + " of the text read in pieces\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const long long size = static_cast<long long>(text.size());

    for (const int yeses : {-1, 0, 5, slices_of(size) - 1}) {
        SCOPED_TRACE("yeses " + std::to_string(yeses));
        CountedPace counted(yeses);
        const WZDBReadAhead ahead = WZDBReadAhead::of_file(path);
        if (yeses < 0) {
            EXPECT_GE(counted.asks, slices_of(size));
            EXPECT_TRUE(ahead.held());
            EXPECT_EQ(text, ahead.text());
        } else {
            EXPECT_EQ(yeses + 1, counted.asks) << "asked again after its no";
            EXPECT_FALSE(ahead.held());
        }
    }

    WZDBReadAhead ahead = WZDBReadAhead::of_file(path);
    ASSERT_TRUE(ahead.held());
    CountedPace counted;
    WZDBReadAhead::Text pieces(ahead);
    EXPECT_TRUE(ahead.text().empty()) << "the reader took the pieces";
    std::istream in(&pieces);
    std::string read(text.size(), '\0');
    // Half a piece, then the rest in blocks.
    ASSERT_TRUE(in.read(&read[0], static_cast<std::streamsize>(WZDBReadAhead::C_PieceBytes / 2)));
    EXPECT_EQ(static_cast<std::streamoff>(WZDBReadAhead::C_PieceBytes / 2), static_cast<std::streamoff>(in.tellg()));
    EXPECT_TRUE(in.seekg(10)) << "the piece being read is held";
    ASSERT_TRUE(in.read(&read[10], static_cast<std::streamsize>(text.size() - 10)));
    EXPECT_EQ(text, read);
    EXPECT_EQ(0, pieces.read_failure());
    EXPECT_GE(counted.asks, slices_of(size));
    in.clear();
    EXPECT_FALSE(in.seekg(10)) << "a piece read past was let go";
    in.clear();
    ASSERT_TRUE(in.seekg(-4, std::ios::end)) << "the last piece stays for a look at the end";
    std::string tail(4, '\0');
    ASSERT_TRUE(in.read(&tail[0], 4));
    EXPECT_EQ(text.substr(text.size() - 4), tail);
}

// A document of many pieces opens from the pieces read ahead as from its
// file, every record whole across the pieces' edges.
TEST(WZDBReadAhead, ADocumentOfManyPiecesOpensWhole)
{
    wztest::TestClock clock;
    const std::string name = "many.T";
    const std::string path = wztest::temp_dir() + "/" + name;
    std::vector<std::string> notes;
    for (int n = 0; n < 48; ++n)
        notes.push_back("note " + std::to_string(n) + " "
                        + std::string(80 * 1024 + n * 37, static_cast<char>('a' + n % 26)));
    ASSERT_NO_FATAL_FAILURE(overlaytest::make_document(path, notes));
    ASSERT_GT(std::filesystem::file_size(path), 3 * WZDBReadAhead::C_PieceBytes);
    const std::string written = wztest::read_file(path);

    // As written, and with its line ends turned CR LF (the load cleans the
    // lines where they lie, after their bytes were summed as they came).
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "as written");
        std::string text;
        for (const char c : written)
            text += crlf && c == '\n' ? "\r\n" : std::string(1, c);
        wztest::write_file(path, text);
        WZDBReadAhead ahead = WZDBReadAhead::of_file(path);
        ASSERT_TRUE(ahead.held());
        const syscallfaults::Fault opens(syscallfaults::Call::OpenRead, EIO, syscallfaults::ends_with("/" + name));
        WZDatabase db("T");
        db.set_next_read_ahead(std::move(ahead));
        ASSERT_EQ(WZErrC_ok, WZ_CATCH_VALUE(db.load(path, false, "", true, false, false)))
            << get_wzerror()->get_details(WZErrAspectUser);
        EXPECT_EQ(0, opens.failed()) << "the load read the file itself";
        EXPECT_EQ(notes, overlaytest::notes_of(db));
        ASSERT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}
