// The JPEG EXIF reader.
//   Read:     a block in either byte order reads to the same values.
//   Fields:   turns, dates, trimming and padding of texts.
//   Reject:   files that are no JPEG or whose EXIF block is damaged warn and
//             change nothing; a JPEG without EXIF is no error.
//   Hostile:  offsets and counts pointing outside the file, and files
//             truncated or mutated at random, give warnings or empty values
//             and never touch memory outside the buffer.
#include "LibImage/exif/wzexifentry.h"
#include "LibImage/exif/wzimageexif.h"
#include "LibImage/exif/wzrawimage.h"

#include "LibCore/error/wzerror.h"
#include "tests/LibImage/picturetest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using picturetest::take_warning;

namespace {
// One IFD0 entry as the test writes it: a number in the value field, or
// bytes that go there (up to 4) or into the data area after the directory.
struct Entry
{
    int tag;
    int type;
    int64_t count;
    uint32_t value;    // the value field, when no bytes are given
    std::string bytes; // an ASCII value with its zero byte, or a rational's 8 bytes
};

// Builds a JPEG: FF D8, an APP1 EXIF segment holding a TIFF header and IFD0
// in the given byte order, filler, FF D9.
class JpegBuilder
{
public:
    explicit JpegBuilder(bool little)
        : m_little(little)
    {
    }

    std::string build(const std::vector<Entry>& entries, const std::string& filler = "") const
    {
        std::string tiff = m_little ? "II" : "MM";
        put(tiff, 42, 2);
        put(tiff, 8, 4); // IFD0 straight after the header
        const size_t dataStart = 8 + 2 + 12 * entries.size() + 4;
        std::string data;
        put(tiff, entries.size(), 2);
        for (const Entry& e : entries) {
            put(tiff, static_cast<uint32_t>(e.tag), 2);
            put(tiff, static_cast<uint32_t>(e.type), 2);
            put(tiff, static_cast<uint32_t>(e.count), 4);
            if (e.bytes.empty()) {
                if (e.type == 3)
                    put(tiff, e.value, 2), put(tiff, 0, 2);
                else
                    put(tiff, e.value, 4);
            } else if (e.bytes.size() <= 4) {
                tiff += e.bytes + std::string(4 - e.bytes.size(), '\0');
            } else {
                put(tiff, static_cast<uint32_t>(dataStart + data.size()), 4);
                data += e.bytes;
            }
        }
        put(tiff, 0, 4); // no next IFD
        tiff += data;

        const std::string segment = std::string("Exif\0\0", 6) + tiff;
        std::string jpeg = "\xFF\xD8\xFF\xE1";
        jpeg += char((segment.size() + 2) >> 8);
        jpeg += char((segment.size() + 2) & 0xFF);
        return jpeg + segment + filler + "\xFF\xD9";
    }

private:
    void put(std::string& out, uint64_t value, int width) const
    {
        for (int i = 0; i < width; ++i) {
            const int shift = m_little ? 8 * i : 8 * (width - 1 - i);
            out += char((value >> shift) & 0xFF);
        }
    }

    bool m_little;
};

std::string text(const std::string& s)
{
    return s + std::string(1, '\0');
}

std::vector<Entry> camera_entries()
{
    return {
        {270, 2, 12, 0, text("Hello world")},         {274, 3, 1, 6, ""},
        {306, 2, 20, 0, text("2019:07:04 13:05:09")}, {315, 2, 4, 0, text("Ann")},
        {33432, 2, 8, 0, text("Copy\r\nX")},
    };
}

std::string written(const std::string& name, const std::string& bytes)
{
    const std::string path = wztest::temp_dir() + "/" + name;
    wztest::write_file(path, bytes);
    return path;
}
} // namespace

TEST(WZImageExif, ABlockReadsTheSameInEitherByteOrder)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        const std::string path = written("camera.jpg", JpegBuilder(little).build(camera_entries()));
        WZImageExif exif;
        ASSERT_EQ(exif.read(path), WZErrC_ok);
        EXPECT_EQ(exif.get_description(), "Hello world");
        EXPECT_EQ(exif.get_orientation(), 6);
        EXPECT_EQ(exif.get_rotation(), 1);
        EXPECT_EQ(exif.get_artist(), "Ann");
        EXPECT_EQ(exif.get_copyright(), "Copy\nX");
        const WZDate date = exif.get_date(WZDate::C_GMT);
        EXPECT_EQ(date, WZDate(2019, 6, 3, 13, 5, 9, 0, WZDate::C_GMT));
        EXPECT_EQ(WZImageExif::write_date(date), "2019:07:04 13:05:09");
    }
}

TEST(WZImageExif, RotationFollowsTheOrientation)
{
    const struct
    {
        const char* name;
        int orientation;
        int turns;
    } cases[] = {
        {"upright", 1, 0},     {"mirrored", 2, 0},          {"upside down", 3, 2}, {"turned mirrored", 5, 1},
        {"on its side", 6, 1}, {"on its other side", 8, 3}, {"not set", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = written(
            "o.jpg", JpegBuilder(true).build({{274, 3, 1, static_cast<uint32_t>(c.orientation), ""}}));
        WZImageExif exif;
        ASSERT_EQ(exif.read(path), WZErrC_ok);
        EXPECT_EQ(exif.get_rotation(), c.turns);
    }
    WZImageExif exif;
    const int expected[] = {1, 6, 3, 8, 1};
    for (int turns = 0; turns <= 4; ++turns) {
        exif.set_rotation(turns);
        EXPECT_EQ(exif.get_orientation(), expected[turns]);
    }
}

TEST(WZImageExif, DatesTextsAndPaddingKeepTheirForm)
{
    EXPECT_TRUE(WZImageExif::parse_date("2019:07:04 13:05:0").is_blank()); // 18 characters
    // Out-of-range fields are carried, as stored dates are.
    EXPECT_EQ(WZImageExif::parse_date("2019:12:32 00:00:00"), WZDate(2020, 0, 0, 0, 0, 0, 0, WZDate::C_GMT));

    WZImageExif exif;
    exif.set_description("  word  ");
    EXPECT_EQ(exif.get_description(), "word");
    WZImageExif artist;
    artist.set_artist("Hello world");
    artist.set_artist("Al");
    WZImageExif expected;
    expected.set_artist("Al         "); // 2 letters and 9 spaces
    EXPECT_TRUE(artist == expected);
    EXPECT_EQ(artist.get_artist(), "Al");
    EXPECT_EQ(pad_field("abc", "abcdef"), "abcdef");
}

TEST(WZImageExif, FilesThatAreNoJpegOrHoldADamagedBlockWarnAndChangeNothing)
{
    std::string shortSegment = JpegBuilder(true).build(camera_entries());
    shortSegment[4] = 0;
    shortSegment[5] = 15;
    std::string longSegment = JpegBuilder(true).build(camera_entries());
    longSegment[4] = char(0x7F);
    std::string badOrder = JpegBuilder(true).build(camera_entries());
    badOrder[12] = 'X';
    std::string badMagic = JpegBuilder(false).build(camera_entries());
    badMagic[15] = 43;
    std::string farIfd = JpegBuilder(false).build(camera_entries());
    farIfd[16] = char(0xFF); // IFD0 at 0xFF000008: beyond the file
    std::string nearIfd = JpegBuilder(false).build(camera_entries());
    nearIfd[19] = 2; // IFD0 at 2: inside the header
    std::string manyEntries = JpegBuilder(true).build(camera_entries());
    manyEntries[20] = char(0xFF); // 255 entries: past the end
    std::string trailing = JpegBuilder(true).build(camera_entries()) + "x";

    const int notJpeg = WZImageExif::WZErrC_NotJPEG;
    const int invalid = WZImageExif::WZErrC_InvalidEXIF;
    const struct
    {
        const char* name;
        std::string bytes;
        int code;
        bool namesPath;
    } cases[] = {
        {"a 4-byte file", "\xFF\xD8\xFF\xD9", notJpeg, false},
        {"bytes after the end marker", trailing, notJpeg, false},
        {"no start marker", "GIF89a....\xFF\xD9", notJpeg, false},
        {"an APP1 length of 15", shortSegment, invalid, true},
        {"an APP1 segment past the end", longSegment, invalid, true},
        {"a byte order other than II or MM", badOrder, invalid, true},
        {"43 in place of 42", badMagic, invalid, true},
        {"IFD0 beyond the end", farIfd, invalid, true},
        {"IFD0 inside the header", nearIfd, invalid, true},
        {"more entries than the file holds", manyEntries, invalid, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = written("bad.jpg", c.bytes);
        WZImageExif exif;
        const int ret = exif.read(path);
        EXPECT_TRUE(iswzwarn(ret));
        EXPECT_FALSE(iswzerr(ret));
        const auto warned = take_warning();
        EXPECT_EQ(warned.code, c.code);
        EXPECT_EQ(warned.text, c.namesPath ? "The EXIF data in " + path + " is corrupt." : "This is not a JPEG image.");
        EXPECT_TRUE(exif == WZImageExif());
    }
}

TEST(WZImageExif, AJpegWithoutExifIsNoErrorAndChangesNothing)
{
    const std::string path = written("plain.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x04"
                                                              "ab\xFF\xD9",
                                                              10));
    WZImageExif exif;
    exif.set_artist("kept");
    ASSERT_EQ(exif.read(path), WZErrC_ok);
    EXPECT_EQ(exif.get_orientation(), 9);
    EXPECT_TRUE(exif.get_date(WZDate::C_GMT).is_blank());
    EXPECT_EQ(exif.get_artist(), "kept");

    for (const std::string& unreadable : {wztest::temp_dir() + "/missing.jpg", wztest::temp_dir()}) {
        SCOPED_TRACE(unreadable);
        WZRawImage raw;
        EXPECT_TRUE(iswzwarn(raw.read_file(unreadable)));
        EXPECT_EQ(take_warning().text, "Cannot read " + unreadable + ".");
        EXPECT_EQ(raw.get_data(), nullptr);
    }
}

TEST(WZImageExif, WritingIsNotThereYetAndSaysSo)
{
    WZImageExif exif;
    try {
        exif.write("/pictures/giraffe.jpg");
        ADD_FAILURE() << "write returned";
    } catch (const WZErrDetails& caught) {
        EXPECT_EQ(caught.get_code(), WZErrC_FileWrite);
        EXPECT_EQ(caught.get_details(WZErrAspectSystem), "Cannot write EXIF data for /pictures/giraffe.jpg yet.");
    }
    get_wzerror()->clear_all();
}

TEST(WZExifEntry, ValuesOutsideTheFileReadAsEmptyWhateverTheOffsetAndCount)
{
    const struct
    {
        const char* name;
        Entry entry;
        std::string text;
        double number;
    } cases[] = {
        {"a count of 4 with three letters and a zero", {315, 2, 4, 0, text("Ann")}, "Ann", 0.0},
        {"a count of 2^31 or more reads negative", {315, 2, 0x80000000LL, 40, ""}, "", 0.0},
        {"an offset past the end", {315, 2, 10, 0x7FFFFFF0u, ""}, "", 0.0},
        {"an offset and count that wrap in 32 bits", {315, 2, 0x7FFFFFFF, 0x7FFFFFF0u, ""}, "", 0.0},
        {"an offset read negative, before the buffer", {315, 2, 10, 0xFFFFF000u, ""}, "", 0.0},
        {"a rational past the end", {282, 5, 1, 0x7FFFFFFCu, ""}, "", 0.0},
        {"a rational read negative", {282, 5, 1, 0xFFFFFFF0u, ""}, "", 0.0},
        {"a rational inside the file", {282, 5, 1, 0, std::string("\0\0\0\x48\0\0\0\x02", 8)}, "", 36.0},
        {"a rational over 0", {282, 5, 1, 0, std::string("\0\0\0\x48\0\0\0\0", 8)}, "", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = JpegBuilder(false).build({c.entry});
        WZRawImage raw;
        ASSERT_EQ(raw.read_file(written("entry.jpg", bytes)), WZErrC_ok);
        WZExifEntry entry;
        // IFD0 is at t + 8 = 20, its first entry at 22.
        entry.read(raw.get_data(), 22, /*littleEndian=*/false, /*tiffStart=*/12, raw.get_size());
        EXPECT_EQ(entry.get_tag(), c.entry.tag);
        EXPECT_EQ(entry.get_value(), c.text);
        EXPECT_DOUBLE_EQ(entry.get_value_double(), c.number);
    }
    const std::string bytes = JpegBuilder(true).build({{1, 8, 1, 5, ""}});
    WZRawImage raw;
    ASSERT_EQ(raw.read_file(written("sshort.jpg", bytes)), WZErrC_ok);
    WZExifEntry entry;
    entry.read(raw.get_data(), 22, true, 12, raw.get_size());
    EXPECT_EQ(entry.get_tag(), WZExifEntry::C_UnknownTag); // a type the reader does not take
}

TEST(WZImageExif, TruncatedAndMutatedFilesGiveOnlyWarnings)
{
    const std::string sound = JpegBuilder(true).build(camera_entries());
    const std::string path = wztest::temp_dir() + "/fuzz.jpg";
    std::mt19937 random(20190704); // fixed: the same files on every run
    int warned = 0;
    for (int round = 0; round < 600; ++round) {
        std::string bytes = sound;
        switch (round % 3) {
        case 0: // cut short, keeping the end marker so the checks go deeper
            bytes = bytes.substr(0, random() % bytes.size()) + "\xFF\xD9";
            break;
        case 1: // a few bytes changed anywhere
            for (int n = 1 + random() % 4; n > 0; --n)
                bytes[random() % bytes.size()] = char(random());
            break;
        default: { // a 4-byte field of the header or an entry set to an extreme
            const uint32_t extremes[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF4u, 65535};
            const size_t at = 4 + random() % (bytes.size() - 8);
            const uint32_t value = extremes[random() % 7];
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char(value >> (8 * i));
            break;
        }
        }
        wztest::write_file(path, bytes);
        WZImageExif exif;
        const int ret = exif.read(path);
        ASSERT_FALSE(iswzerr(ret)) << "round " << round;
        if (iswzwarn(ret)) {
            ++warned;
            get_wzerror()->clear_all();
        }
    }
    // The mutations reach the checks, not only the end marker.
    EXPECT_GT(warned, 50);
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}
