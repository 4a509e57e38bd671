// The record helpers' link forms against the link's own stream operators,
// which they must match for every text.
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibDatabase/db/wzdbrecord.h"

#include <gtest/gtest.h>

#include <climits>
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
