// Links: one made by the serialiser adaptors before its text is read is an
// unset link (no target, -1, and no tag); a link's tag reads back as written.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbobjectlink.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

TEST(WZDBObjectLinkText, ElementsMadeByTheVectorAdaptorStartUnset)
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

TEST(WZDBObjectLinkText, TagsWithBackslashesSurviveRepeatedSaves)
{
    for (const std::string tag : {"a\\b", "\\", "two\\\\here", "plain"}) {
        SCOPED_TRACE(tag);
        WZDBObject object;
        object.add_link(12, tag);
        for (int round = 0; round < 3; ++round) {
            std::ostringstream os;
            ASSERT_EQ(WZErrC_ok, object.write_class(os, 0));
            std::istringstream is(os.str());
            WZObject* made = nullptr;
            ASSERT_EQ(WZErrC_ok, WZObject::read_class(is, made, 0));
            std::unique_ptr<WZDBObject> read(dynamic_cast<WZDBObject*>(made));
            ASSERT_TRUE(read);
            ASSERT_EQ(1u, read->get_all_links().size());
            EXPECT_EQ(WZDBObjectLink(12, tag), read->get_all_links()[0]);
            object = *read;
        }
    }
}
