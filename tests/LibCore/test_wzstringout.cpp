#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LibCore/textstr/wzstringout.h"

namespace {

// The same insertions into the string stream and into std::ostringstream
// give the same text, whatever the first reserve: growing keeps every byte.
TEST(WZStringOut, GivesWhatAStringStreamGivesAcrossGrowth)
{
    auto fill = [](std::ostream& out) {
        for (int i = 0; i < 5000; ++i) {
            out << '!' << i << "!value " << -i * 7 << '\n';
            out.put(static_cast<char>('a' + i % 26));
            const std::string block(static_cast<size_t>(i % 300), static_cast<char>('0' + i % 10));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            out.write("", 0);
        }
        out.flush();
    };
    std::ostringstream expected;
    fill(expected);
    for (size_t reserve : {size_t(0), size_t(1), size_t(100), expected.str().size(), size_t(4) << 20}) {
        SCOPED_TRACE(reserve);
        WZStringOut out(reserve);
        fill(out);
        EXPECT_TRUE(out.good());
        EXPECT_EQ(expected.str().size(), out.size());
        const std::string text = out.take();
        EXPECT_EQ(expected.str(), text);
    }
}

// take() hands the text over and the stream starts again empty, usable.
TEST(WZStringOut, TakeEmptiesTheStreamForMore)
{
    WZStringOut out(8);
    out << "first text, longer than the reserve";
    EXPECT_EQ("first text, longer than the reserve", out.take());
    EXPECT_EQ(0u, out.size());
    EXPECT_EQ("", out.take());
    out << "second" << 2;
    EXPECT_EQ("second2", out.take());
}

// tellp() gives the bytes written so far, as a string stream's does, also
// once the buffer has grown: writers note where each piece begins with it.
TEST(WZStringOut, TellpNotesWherePiecesBeginAcrossGrowth)
{
    std::ostringstream expected;
    WZStringOut out(1);
    for (int i = 0; i < 200; ++i) {
        const std::string piece(static_cast<size_t>(i * 13 % 97), static_cast<char>('a' + i % 26));
        ASSERT_EQ(expected.tellp(), out.tellp()) << i;
        expected << piece << i << '\n';
        out << piece << i << '\n';
    }
    EXPECT_EQ(expected.tellp(), out.tellp());
    EXPECT_EQ(expected.str(), std::string(out.view()));
    // Only the write position can be asked for: the stream is not moved.
    EXPECT_EQ(std::streampos(-1), out.rdbuf()->pubseekoff(0, std::ios_base::beg, std::ios_base::out));
    EXPECT_EQ(std::streampos(-1), out.rdbuf()->pubseekoff(3, std::ios_base::cur, std::ios_base::out));
    EXPECT_EQ(expected.str(), out.take());
}

// clear_text() starts again at nothing and the next text reads whole, with
// a failed state of the stream cleared too.
TEST(WZStringOut, ClearTextStartsAgainEmpty)
{
    WZStringOut out(4);
    out << "a text longer than four bytes";
    out.setstate(std::ios::failbit);
    out.clear_text();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(0u, out.size());
    EXPECT_EQ(std::streampos(0), out.tellp());
    out << "next" << 7;
    EXPECT_EQ("next7", std::string(out.view()));
    out.clear_text();
    out << "x";
    EXPECT_EQ("x", out.take());
}

} // namespace
