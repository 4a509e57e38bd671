// The string forms of the stored date (wzdate_stored_text, wzdate_parse_stored)
// against the stream operators they must match byte for byte and field for
// field.
#include "datefixture.h"

#include "LibDate/date/wzdateslot.h"
#include "LibObject/object/wzsrl.h"

#include <climits>
#include <cstdio>
#include <iomanip>
#include <random>
#include <sstream>
#include <vector>

namespace {

// The stored form spelt out with printf, as a reference for the direct
// formatting.
std::string printed(const WZDate& d)
{
    int year = 0;
    int month = 0;
    int day = 0;
    WZDateUtils::breakdown_yearday(d.get_day_of_year(), d.get_year(), year, month, day);
    const int s = d.get_second_of_day();
    char buffer[128];
    if (d.get_microsecond() == 0)
        std::snprintf(buffer, sizeof(buffer), "%02d%02d%02d%02d%02d%05d%06d", s % 60, (s % 3600) / 60, s / 3600, day,
                      month, year, d.get_timezone());
    else
        std::snprintf(buffer, sizeof(buffer), "%06d%02d%02d%02d%02d%02d%05d%06d", d.get_microsecond(), s % 60,
                      (s % 3600) / 60, s / 3600, day, month, year, d.get_timezone());
    return buffer;
}

std::string charred(const WZDate& d)
{
    char buffer[C_WZDateStoredBuffer];
    const std::size_t size = wzdate_stored_chars(d, buffer);
    EXPECT_EQ('\0', buffer[size]);
    return std::string(buffer, size);
}

std::string streamed(const WZDate& d)
{
    std::ostringstream out;
    out << d;
    return out.str();
}

WZDate stream_read(const std::string& text, const WZDate& start)
{
    WZDate d(start);
    std::istringstream in(text);
    in >> d;
    return d;
}

WZDate string_read(const std::string& text, const WZDate& start)
{
    WZDate d(start);
    wzdate_parse_stored(text, d);
    return d;
}

void expect_same_fields(const WZDate& a, const WZDate& b, const std::string& text)
{
    EXPECT_EQ(a.get_year(), b.get_year()) << text;
    EXPECT_EQ(a.get_day_of_year(), b.get_day_of_year()) << text;
    EXPECT_EQ(a.get_second_of_day(), b.get_second_of_day()) << text;
    EXPECT_EQ(a.get_microsecond(), b.get_microsecond()) << text;
    EXPECT_EQ(a.get_timezone(), b.get_timezone()) << text;
}

class WZDateStoredText : public DateFixture
{
protected:
    std::mt19937 m_random{20261212};

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Mostly ordinary dates, with odd years, microseconds, seconds and zones
    // (fields outside the fixed widths and negative ones) mixed in.
    WZDate random_date()
    {
        switch (pick(0, 9)) {
        case 0:
            return WZDate::C_Blank;
        case 1:
            return WZDate::C_Invalid;
        case 2:
            return WZDate(WZDate::E_Zero);
        default:
            break;
        }
        static const int years[] = {-1, -99999, 0, 99999, 100000, 123456, 2000000};
        static const int zones[] = {
            0, 1, -1, 7200, -7200, 19800, -18000, 86400, -86400, -99999, WZDate::C_LocalTime, WZDate::C_DefaultTime};
        const int year = pick(0, 4) == 0 ? years[pick(0, 6)] : pick(1900, 2100);
        int micro = pick(0, 1) == 0 ? 0 : pick(0, WZDate::C_MicroSecs - 1);
        int second = pick(0, WZDate::C_DaySecs - 1);
        if (pick(0, 19) == 0)
            second = -pick(1, 100);
        const int zone = pick(0, 2) == 0 ? zones[pick(0, 11)] : pick(-43200, 43200);
        WZDate d(year, pick(0, 364), second, 0, zone);
        if (pick(0, 19) == 0) {
            static const int odd[] = {-1, -99999, -100000, 1000000, 12345678, INT_MIN, INT_MAX};
            micro = odd[pick(0, 6)];
        }
        d.set_micro(micro);
        return d;
    }

    // A stored text, or a damaged one: cut, lengthened, with '-' or other
    // bytes put in, quoted, or short (seconds since 1970).
    std::string random_text()
    {
        std::string text = streamed(random_date());
        static const char bytes[] = "0123456789--\" x\n";
        switch (pick(0, 7)) {
        case 0:
            text.resize(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))));
            break;
        case 1:
            for (int i = pick(1, 10); i > 0; --i)
                text += static_cast<char>('0' + pick(0, 9));
            break;
        case 2:
            for (int i = pick(1, 3); i > 0; --i)
                text[static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1))] = '-';
            break;
        case 3:
            text[static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1))] =
                bytes[pick(0, static_cast<int>(sizeof(bytes)) - 2)];
            break;
        case 4: {
            text.clear();
            for (int i = pick(0, 30); i > 0; --i)
                text += bytes[pick(0, static_cast<int>(sizeof(bytes)) - 2)];
            break;
        }
        default:
            break;
        }
        return text;
    }
};

} // namespace

TEST_F(WZDateStoredText, TextMatchesPrintfAndTheStream)
{
    EXPECT_EQ(wzdate_stored_text(WZDate::C_Blank), "000000000009999000000");
    WZDate odd(2024, 10, 3661, 0, -5);
    odd.set_micro(-42);
    EXPECT_EQ(wzdate_stored_text(odd), printed(odd));
    // Each field at the ends of its width and past them, on both sides of
    // the digits-only form.
    WZDate edges[] = {WZDate::C_Blank,
                      WZDate::C_Invalid,
                      WZDate(WZDate::E_Zero),
                      WZDate(WZDate::C_MinStoredYear, 0, 0, 0, 0),
                      WZDate(WZDate::C_MaxStoredYear, 364, WZDate::C_DaySecs - 1, 999999, 0),
                      WZDate(0, 0, 0, 1, 0),
                      WZDate(-1, 364, 59, 0, -1),
                      WZDate(2024, 365, 3599, 0, WZDate::C_ZoneMin),
                      WZDate(2024, 59, 3600, 0, WZDate::C_ZoneMax),
                      WZDate(2024, 10, 0, 0, -99999),
                      WZDate(2024, 10, 0, 0, -100000),
                      WZDate(2024, 10, 0, 0, 999999),
                      WZDate(2024, 10, 0, 0, 1000000),
                      WZDate(2024, 10, 0, 0, WZDate::C_LocalTime),
                      WZDate(2024, 10, 0, 0, WZDate::C_DefaultTime),
                      WZDate(2024, 10, -1, 0, 0),
                      WZDate(2024, 10, 100 * WZDate::C_HourSecs, 0, 0),
                      WZDate(2024, 10, 99 * WZDate::C_HourSecs, 0, 0),
                      WZDate(2024, -1, 0, 0, 0),
                      WZDate(2024, 400, 0, 0, 0),
                      WZDate(100000, 0, 0, 0, 0)};
    const int micros[] = {0, 1, 999999, 1000000, -1};
    for (WZDate& d : edges) {
        for (int micro : micros) {
            d.set_micro(micro);
            const std::string text = printed(d);
            EXPECT_EQ(wzdate_stored_text(d), text) << text;
            EXPECT_EQ(charred(d), text);
            EXPECT_EQ(streamed(d), text);
        }
    }
    for (int round = 0; round < 20000; ++round) {
        const WZDate d = random_date();
        const std::string text = printed(d);
        ASSERT_EQ(wzdate_stored_text(d), text) << d.get_year() << " " << d.get_microsecond();
        ASSERT_EQ(charred(d), text);
        ASSERT_EQ(streamed(d), text);
    }
    // The stream form keeps honouring a field width.
    std::ostringstream padded;
    padded << std::setw(24) << std::setfill('*') << WZDate::C_Blank;
    EXPECT_EQ(padded.str(), "***000000000009999000000");
}

// Dates written one after another that share their day of the year or their
// year but not both: each still gets its own calendar day (a leap year's
// 29 February against 1 March, a last day that runs into the next year).
TEST_F(WZDateStoredText, EachDateOfARunGetsItsOwnCalendarDay)
{
    const WZDate run[] = {WZDate(2024, 59, 0, 0, 0),  WZDate(2025, 59, 0, 0, 0),  WZDate(2025, 59, 10, 0, 0),
                          WZDate(2024, 59, 10, 0, 0), WZDate(2024, 365, 0, 0, 0), WZDate(2025, 365, 0, 0, 0),
                          WZDate(2025, 364, 0, 0, 0), WZDate(2025, 365, 0, 0, 0), WZDate(2025, -1, 0, 0, 0),
                          WZDate(2024, -1, 0, 0, 0),  WZDate(2024, 0, 0, 0, 0),   WZDate(2024, 59, 0, 0, 0)};
    for (const WZDate& d : run) {
        const std::string text = printed(d);
        EXPECT_EQ(charred(d), text) << d.get_year() << " " << d.get_day_of_year();
        EXPECT_EQ(wzdate_stored_text(d), text) << d.get_year() << " " << d.get_day_of_year();
    }
}

TEST_F(WZDateStoredText, ParseMatchesTheStreamReader)
{
    const std::string fixed[] = {
        "", "000000000009999000000", "000000000009998000000", "053010140202024007200", "250000053010140202024007200",
        "000001000002024-07200", "00000100000202400720", "053010140202024007200999999", "12345678901", "123456789012",
        "--------------", "0-0-0-0-0-0-0-0-0-0-0", "1500000000", "\"15/3/2024 09:00\"", "\"\"", "0530101402\"x\"",
        "053010140202024007200\n",
        // Fields at and just past their ranges (carried).
        "000000270102023000000", "000000280102023000000", "000000280102024000000", "000000290102024000000",
        "000000291002024000000", "000000301002024000000", "000000301102023000000", "000000311102023000000",
        "000000311102024000000", "595923311102024000000", "595923000002024000000", "600000000002024000000",
        "006000000002024000000", "000024000002024000000", "000000001102024000000", "000000001202024000000",
        "000000000000000000000", "0000000000-0001000000", "-00001000000000002024000000", "999999595923301102024007200",
        "000000595923301102024-07201", " 053010140202024007200"};
    const WZDate starts[] = {WZDate::C_Invalid, WZDate(2000, 5, 100, 7, 3600)};
    for (const WZDate& start : starts) {
        for (const std::string& text : fixed)
            expect_same_fields(string_read(text, start), stream_read(text, start), text);
    }
    for (int round = 0; round < 20000; ++round) {
        const std::string text = random_text();
        const WZDate start = random_date();
        const WZDate expected = stream_read(text, start);
        const WZDate got = string_read(text, start);
        ASSERT_TRUE(got == expected) << "'" << text << "' " << streamed(got) << " != " << streamed(expected);
    }
}

// Texts of the two written lengths made only of digits, the form a document
// holds for nearly every date and the one read without the general steps:
// each field either within its range or any value its width holds (a day
// past the month's end, a zone code past a day or naming the local zone), so
// both sides of every range check meet the stream reader.
TEST_F(WZDateStoredText, DigitTextsOfTheWrittenLengthsMatchTheStreamReader)
{
    const std::string edges[] = {
        "000000280100000000000", // 29 February of year 0 (a leap year)
        "000000280101900000000", // 29 February 1900 (not one)
        "000000280102000000000",       "000000280102100000000",       "000000300102024000000",
        "595923301199999086400", // the last second of the last stored year, zone at its bound
        "000000000000000086401",       "000000000002024090000",       "000000000002024090001",
        "000000000002024090002",       "999999595923301102024000000", "000000000000000000000000000",
        "000001000000000002024000000", "000000005900002024000000000", "000000245900002024000000000"};
    const WZDate starts[] = {WZDate::C_Invalid, WZDate(2000, 5, 100, 7, 3600)};
    for (const std::string& text : edges)
        for (const WZDate& start : starts)
            expect_same_fields(string_read(text, start), stream_read(text, start), text);

    auto field = [&](int width, int limit) {
        const int most = width == 6 ? 999999 : width == 5 ? 99999 : 99;
        const int value = pick(0, 3) == 0 ? pick(0, most) : pick(0, limit - 1);
        char buffer[8];
        std::snprintf(buffer, sizeof(buffer), "%0*d", width, value);
        return std::string(buffer);
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text = pick(0, 3) == 0 ? field(6, WZDate::C_MicroSecs) : std::string();
        text += field(2, 60) + field(2, 60) + field(2, 24) + field(2, 31) + field(2, 12);
        text += pick(0, 9) == 0 ? field(5, 100000) : field(5, 3000);
        text += pick(0, 9) == 0 ? field(6, 1000000) : field(6, WZDate::C_ZoneMax + 1);
        const WZDate start = random_date();
        const WZDate expected = stream_read(text, start);
        const WZDate got = string_read(text, start);
        ASSERT_TRUE(got == expected) << "'" << text << "' " << streamed(got) << " != " << streamed(expected);
    }
}

// The written lengths with one byte put in at each place: bytes just outside
// the digits ('/' and ':' to '@'), bytes that share a digit's low half
// (0x10 to 0x19, 0xB0 to 0xB9), '-', a NUL and a quote, each in the first,
// middle and last of the eight-byte words the check reads.
TEST_F(WZDateStoredText, EveryByteOfTheWrittenLengthsIsChecked)
{
    const std::string texts[] = {"053010140202024007200", "250000053010140202024007200"};
    const char bytes[] = {'/', ':', ';', '=', '?', '@', '\x10', '\x15', '\x19', '\xB0', '\xB9', '-', '\0', '"', 'x'};
    const WZDate start(2000, 5, 100, 7, 3600);
    for (const std::string& text : texts) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (const char byte : bytes) {
                std::string changed = text;
                changed[at] = byte;
                const WZDate expected = stream_read(changed, start);
                const WZDate got = string_read(changed, start);
                ASSERT_TRUE(got == expected && got.get_timezone() == expected.get_timezone())
                    << at << " '" << changed << "' " << streamed(got) << " != " << streamed(expected);
            }
        }
    }
}

// A slot's stored text read through its value adaptor gives what the stream
// reader gives, from the same slot: the forms every save writes, then each
// with one byte changed, cut or lengthened, and the older forms.
TEST_F(WZDateStoredText, SlotTextsMatchTheStreamReader)
{
    const std::string a = "053010140202024007200";
    const std::string b = "250000593023140202024007200";
    std::vector<std::string> texts = {
        a + "&",           b + "&",     a + "=" + a, a + "=" + b, b + "=" + a, b + "=" + b, a + "+3600",
        a + "=" + a + "x", a + "&" + a, a + "&x",    a + "=",     "&",         "",          a + "=" + a + "=" + a};
    const char bytes[] = {':', '-', '"', 'x', '&', '=', '\xB5'};
    for (const std::string& written : {a + "&", b + "&", a + "=" + b, b + "=" + b}) {
        for (std::size_t at = 0; at < written.size(); ++at)
            for (const char byte : bytes) {
                std::string changed = written;
                changed[at] = byte;
                texts.push_back(changed);
            }
        texts.push_back(written.substr(0, written.size() - 1));
        texts.push_back(written + "0");
    }
    const WZDateSlot starts[] = {WZDateSlot(WZDate::E_Blank),
                                 WZDateSlot(WZDate(2000, 5, 100, 7, 3600), WZDate(2001, 6, 200, 8, -3600), false)};
    for (const WZDateSlot& from : starts) {
        for (const std::string& text : texts) {
            WZDateSlot expected(from);
            std::istringstream in(text);
            in >> expected;
            WZDateSlot got(from);
            WZSrlValue<WZDateSlot>(got).read_text(text);
            ASSERT_EQ(streamed(got.get_start()), streamed(expected.get_start())) << "'" << text << "'";
            ASSERT_EQ(streamed(got.get_end()), streamed(expected.get_end())) << "'" << text << "'";
        }
    }
}

// The written form read a word at a time and a byte at a time gives the same
// answer and the same date, and an accepted text is what the stream reader
// reads: the written dates, the edges of every range, texts with one byte
// changed at each place, and random texts.
TEST_F(WZDateStoredText, WordAndByteReadersOfTheWrittenFormAgree)
{
    std::vector<std::string> texts = {"000000280100000000000",      "000000280101900000000", "595923301199999086400",
                                      "000000000000000086401",      "600000000002024000000", "006000000002024000000",
                                      "000024000002024000000",      "000000001202024000000", "000000290102023000000",
                                      "999999595923301102024000000"};
    for (const std::string& text : {std::string("053010140202024007200"), std::string("250000053010140202024007200")})
        for (std::size_t at = 0; at < text.size(); ++at)
            for (const char byte : {'/', ':', '\x10', '\xB9', '-', '\0', 'x'}) {
                std::string changed = text;
                changed[at] = byte;
                texts.push_back(changed);
            }
    for (int round = 0; round < 5000; ++round) {
        texts.push_back(streamed(random_date()));
        texts.push_back(random_text());
    }
    const WZDate start(2000, 5, 100, 7, 3600);
    int accepted = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        WZDate words(start);
        WZDate bytes(start);
        const bool byWords = wzdate_parse_written(text.data(), text.size(), words);
        const bool byBytes = wzdate_parse_written_bytes(text.data(), text.size(), bytes);
        ASSERT_EQ(byWords, byBytes);
        expect_same_fields(words, bytes, text);
        if (byWords) {
            ++accepted;
            expect_same_fields(words, stream_read(text, start), text);
        } else {
            expect_same_fields(words, start, text);
        }
    }
    EXPECT_GT(accepted, 1000) << "most written dates must take the direct reading";
}
