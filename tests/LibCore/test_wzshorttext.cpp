// wz_short_text: texts cut for showing, never inside a character.
#include "LibCore/textstr/wzshorttext.h"

#include <gtest/gtest.h>

#include <string>

namespace {
const std::string C_Ellipsis = "\xE2\x80\xA6";
} // namespace

TEST(WZShortText, LongTextsAreCutAfterTheirFirstCharactersWithAnEllipsis)
{
    const std::string euro = "\xE2\x82\xAC";
    const struct
    {
        const char* name;
        std::string text;
        std::size_t max;
        std::string shown;
    } rows[] = {
        {"empty", "", 3, ""},
        {"as long as the bound", "abc", 3, "abc"},
        {"one past it", "abcd", 3, "abc" + C_Ellipsis},
        {"more bytes than the bound but as many characters", euro + euro + euro, 3, euro + euro + euro},
        {"cut between characters, never inside one", euro + euro + euro + "x", 2, euro + euro + C_Ellipsis},
        {"stray continuation bytes count one by one", std::string(10, '\x80'), 4, std::string(4, '\x80') + C_Ellipsis},
        {"a lead byte keeps at most three followers", "\xF0" + std::string(6, '\x80'), 2,
         "\xF0" + std::string(4, '\x80') + C_Ellipsis},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wz_short_text(row.text, row.max), row.shown);
    }
}

TEST(WZShortText, TheDefaultBoundIsAThousandCharacters)
{
    const std::string huge(16 * 1024 * 1024, 'x');
    EXPECT_EQ(wz_short_text(huge), std::string(1000, 'x') + C_Ellipsis);
    EXPECT_EQ(wz_short_text(std::string(1000, 'y')), std::string(1000, 'y'));
}
