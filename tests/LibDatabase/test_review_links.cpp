// A link made by the serialiser adaptors before its text is read is an
// unset link: no target (-1) and no tag.
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WZDBObjectLinkReview, ElementsMadeByTheVectorAdaptorStartUnset)
{
    const WZDBObjectLink made{};
    EXPECT_EQ(-1, made.get_id());
    EXPECT_EQ("", made.get_tag());

    // Texts that fill nothing, or only the tag, leave the rest unset.
    std::vector<WZDBObjectLink> links;
    WZSrlValueVector<WZDBObjectLink> adaptor(links);
    ASSERT_EQ(0, adaptor.start_read());
    for (const char* text : {"", "next", "next:", "next:7:"})
        ASSERT_EQ(0, adaptor.read_text(text));
    const std::vector<WZDBObjectLink> want = {WZDBObjectLink(-1, ""), WZDBObjectLink(-1, "next"),
                                              WZDBObjectLink(-1, "next"), WZDBObjectLink(7, "next")};
    EXPECT_EQ(want, links);
}
