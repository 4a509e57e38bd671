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

} // namespace
