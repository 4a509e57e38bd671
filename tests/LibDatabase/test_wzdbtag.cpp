// Shared tags: a tag equals another exactly when their texts are equal,
// whatever bytes the texts hold, and reads back its text.
#include "LibDatabase/db/wzdbtag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Pairs each text with itself and every other, building one tag by constructor and the other by
// assign, so both ways of filling a tag must agree; a cleared tag must then read as empty.
TEST(WZDBTag, EqualExactlyWhenTheTextsAreEqual)
{
    // The explicit length 4 keeps the zero byte and the v after it; without it the string would
    // end at "pr".
    const std::vector<std::string> texts = {"",
                                            "X",
                                            "prev",
                                            "prev ",
                                            std::string("pr\0v", 4),
                                            "prev\n",
                                            "Prev",
                                            "a:b",
                                            std::string(40, 'l'),
                                            std::string(41, 'l')};
    for (const std::string& a : texts)
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " | " + b);
            WZDBTag tagA(a);
            WZDBTag tagB;
            // Passing the size carries an embedded zero byte through, which a bare pointer could
            // not.
            tagB.assign(b.data(), b.size());
            EXPECT_EQ(a, tagA.str());
            EXPECT_EQ(a.empty(), tagA.empty());
            EXPECT_EQ(a == b, tagA == tagB);
            EXPECT_EQ(a != b, tagA != tagB);
            EXPECT_EQ(a == b, tagA == b);
        }
    WZDBTag cleared("X");
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ("", cleared.str());
}
