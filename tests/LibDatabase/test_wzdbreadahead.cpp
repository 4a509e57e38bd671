// A document's text read whole ahead of its load (WZDBReadAhead).
//   WZDBReadAhead - the load parses the text read ahead while the file at
//                   its path is still the file read (the file's reads
//                   failing meanwhile, it still opens from what was read),
//                   and reads the file again once it was replaced or
//                   written in place since, or when the text read was
//                   another file's; a file that is not there, a folder, a
//                   read that fails part-way or a read told to stop hold
//                   nothing, and the load reads the file itself; a damaged
//                   text read ahead is refused as the file would be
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
