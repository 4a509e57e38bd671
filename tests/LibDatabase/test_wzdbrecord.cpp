// The record helpers' link forms against the link's own stream operators,
// which they must match for every text, and the direct field writers
// against the general path.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDatabase/db/wzdbrecord.h"
#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <sstream>

namespace {

WZDBObjectLink stream_link(const std::string& text)
{
    WZDBObjectLink link(7, "start");
    std::istringstream in(text);
    in >> link;
    return link;
}

} // namespace

TEST(WZDBRecord, LinkParseMatchesTheStreamReader)
{
    const std::string fixed[] = {"",
                                 ":",
                                 "::",
                                 "prev:12:",
                                 "prev:12",
                                 "prev:",
                                 "prev",
                                 ":5:",
                                 "a:-3:",
                                 "a: 4:",
                                 "a:+4x:",
                                 "a:x4:",
                                 "a\n:4:",
                                 "a:4\n5:",
                                 "a:4:5:6",
                                 "a:99999999999:",
                                 "a:-99999999999:",
                                 std::string("a\0b:1\0:", 7),
                                 std::string("a:\0 1:", 6),
                                 "tag with space:2147483647:"};
    for (const std::string& text : fixed) {
        WZDBObjectLink link(7, "start");
        wzdb_parse(text, link);
        EXPECT_TRUE(link == stream_link(text)) << "'" << text << "' -> " << link.get_tag() << "/" << link.get_id();
    }
    std::mt19937 random(4242);
    const char alphabet[] = {':', ':', '\n', '-', '+', ' ', '0', '1', '9', 'a', 'z', '\0', '\\'};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = static_cast<int>(random() % 16); i > 0; --i)
            text += alphabet[random() % sizeof(alphabet)];
        WZDBObjectLink link(7, "start");
        wzdb_parse(text, link);
        ASSERT_TRUE(link == stream_link(text)) << "'" << text << "'";
    }
}

TEST(WZDBRecord, LinkTextMatchesTheStreamWriter)
{
    const WZDBObjectLink links[] = {WZDBObjectLink(0, ""),           WZDBObjectLink(12, "prev"),
                                    WZDBObjectLink(-1, "a:b"),       WZDBObjectLink(INT_MIN, "x"),
                                    WZDBObjectLink(INT_MAX, "x\ny"), WZDBObjectLink(5, std::string("n\0l", 3))};
    for (const WZDBObjectLink& link : links) {
        std::ostringstream out;
        out << link;
        EXPECT_EQ(wzdb_link_text(link), out.str());
    }
}

// The field writers that make a line without a string per field give the
// bytes of the general path: the tag made by make_ctag, the value escaped
// by wzdb_write_value (or written as it is by wzdb_write_text), for
// prefixes, keys and values holding every byte escaping changes, at either
// end or alone, and tags too long for the line made on the stack.
TEST(WZDBRecord, FieldWritersMatchTheGeneralPath)
{
    const std::string prefixes[] = {"",   "WZDBObject", "D",    "a\\b", std::string("n\nl\0", 4),
                                    "\\", "\n",         "cr\r", "\rx",  std::string(300, 'p')};
    const char* const keys[] = {"K", "CT", "\\", "a\\", "\nb", "c\rd", "\r", "key!bang", "WZDBObject"};
    const std::string texts[] = {"", "plain", "a\\b", "two\nlines", std::string("nul\0cr\r", 7), "!bang!"};
    const long long numbers[] = {0, -1, 42, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX};
    const WZDate dates[] = {WZDate(2026, 11, 12, 10, 0, 0, 0, 0), WZDate(1, 1, 1, 0, 0, 0, 0, 0),
                            WZDate(2026, 12, 13, 23, 59, 59, 123456, -3600)};
    const WZDBObjectLink links[] = {WZDBObjectLink(0, ""),
                                    WZDBObjectLink(12, "prev"),
                                    WZDBObjectLink(-1, "a:b"),
                                    WZDBObjectLink(INT_MIN, "x\\y"),
                                    WZDBObjectLink(INT_MAX, "x\ny"),
                                    WZDBObjectLink(5, std::string("n\0l", 3)),
                                    WZDBObjectLink(9, "c\rr"),
                                    WZDBObjectLink(INT_MIN, std::string(60, 't')),
                                    WZDBObjectLink(INT_MIN, std::string(49, 'u'))};
    for (const std::string& prefix : prefixes)
        for (const char* key : keys) {
            SCOPED_TRACE(prefix + " / " + key);
            std::string tag;
            WZObject::make_ctag(prefix, key, tag);
            auto same = [&](const std::function<int(std::ostream&)>& general,
                            const std::function<int(std::ostream&)>& direct) {
                std::ostringstream expected, made;
                EXPECT_EQ(WZErrC_ok, general(expected));
                EXPECT_EQ(WZErrC_ok, direct(made));
                EXPECT_EQ(expected.str(), made.str());
            };
            for (const std::string& text : texts) {
                same([&](std::ostream& out) { return wzdb_write_value(out, tag, text); },
                     [&](std::ostream& out) { return wzdb_write_value(out, prefix, key, text); });
                same([&](std::ostream& out) { return wzdb_write_text(out, tag, text); },
                     [&](std::ostream& out) { return wzdb_write_text(out, prefix, key, text); });
            }
            for (long long number : numbers)
                same([&](std::ostream& out) { return wzdb_write_value(out, tag, std::to_string(number)); },
                     [&](std::ostream& out) { return wzdb_write_number(out, prefix, key, number); });
            for (const WZDate& date : dates)
                same([&](std::ostream& out) { return wzdb_write_value(out, tag, wzdb_date_text(date)); },
                     [&](std::ostream& out) { return wzdb_write_date(out, prefix, key, date); });
            for (const WZDBObjectLink& link : links)
                same([&](std::ostream& out) { return wzdb_write_value(out, tag, wzdb_link_text(link)); },
                     [&](std::ostream& out) { return wzdb_write_link(out, prefix, key, link); });
        }
}

// The date field writer (the stored text made on the stack and copied
// unescaped) gives the line of the general path, for the blank date, the
// longest forms (microseconds, a negative zone, fields past their widths), a
// line too long for the stack and random dates.
TEST(WZDBRecord, DateWriterMatchesTheGeneralPath)
{
    auto check = [&](const std::string& prefix, const WZDate& date) {
        std::string tag;
        WZObject::make_ctag(prefix, "CT", tag);
        std::ostringstream expected, made;
        EXPECT_EQ(WZErrC_ok, wzdb_write_value(expected, tag, wzdb_date_text(date)));
        EXPECT_EQ(WZErrC_ok, wzdb_write_date(made, prefix, "CT", date));
        return expected.str() == made.str() ? ::testing::AssertionSuccess()
                                            : ::testing::AssertionFailure() << made.str() << " != " << expected.str();
    };
    WZDate odd(100000, 400, -1, 0, -100000);
    odd.set_micro(INT_MIN);
    const WZDate dates[] = {WZDate::C_Blank, WZDate(WZDate::C_MinStoredYear, 0, 0, 999999, WZDate::C_ZoneMin), odd};
    for (const std::string& prefix : {std::string(), std::string("WZDBObject"), std::string(300, 'p')})
        for (const WZDate& date : dates)
            EXPECT_TRUE(check(prefix, date));
    std::mt19937 random(20261214);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 3000; ++round) {
        WZDate date(pick(-9999, 99999), pick(0, 365), pick(0, WZDate::C_DaySecs - 1), 0,
                    pick(WZDate::C_ZoneMin, WZDate::C_ZoneMax));
        date.set_micro(pick(0, 1) ? 0 : pick(0, WZDate::C_MicroSecs - 1));
        ASSERT_TRUE(check("", date));
    }
}

// A stream that cannot take the line fails the write as the general path
// does.
TEST(WZDBRecord, AFieldWriterReportsAFailedStream)
{
    std::ostringstream out;
    out.setstate(std::ios_base::badbit);
    int value = WZErrC_ok;
    try {
        value = wzdb_write_number(out, "", "I", 1);
    } catch (WZErrDetails&) {
        value = wzerrorvalue();
    }
    EXPECT_EQ(WZErrC_FileWrite, WZErrDetails::compute_code(value));
    get_wzerror()->clear_all();
}
