// Notes: their text, first line, change marks and stored form.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzupdatecounter.h"

#include <gtest/gtest.h>

// Each case sets one text and expects what stands before its first newline: "a\n" gives "a",
// "\nsecond" gives an empty line, and a text without a newline is returned whole.
TEST(WZDBNote, NoteLine)
{
    const struct
    {
        const char* text;
        const char* line;
    } cases[] = {{"first\nsecond", "first"}, {"", ""}, {"\nsecond", ""}, {"only", "only"}, {"a\n", "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WZDBNote note;
        note.set_text(c.text);
        EXPECT_EQ(note.get_note_line(), c.line) << c.text;
    }
}

TEST(WZDBNote, SettersMarkOnlyRealChanges)
{
    WZDBNote note;
    note.set_text("a");
    note.set_type(3);
    // The mark is taken after the first text and type are set, so only what follows can count as a
    // change since then.
    const long mark = WZUpdateCounter::get_counter(true);
    note.set_text("a");
    note.set_type(3);
    // Unlike the text and the type, the active state is expected to leave no change mark, even
    // when it is given a new value.
    note.set_active(WZDBNote::A_ApplyAndKeep);
    EXPECT_FALSE(note.has_changed_since(mark));
    note.set_text("b");
    EXPECT_TRUE(note.has_changed_since(mark));
    // A second mark is needed, because the new text already counts as a change since the first one
    // and would hide whether set_type marks anything.
    const long mark2 = WZUpdateCounter::get_counter(true);
    note.set_type(4);
    EXPECT_TRUE(note.has_changed_since(mark2));
}

TEST(WZDBNote, StoredFormKeepsTheTextOnly)
{
    // The first text holds a newline and a backslash, which must survive a record made of lines;
    // the empty one must still write its key.
    for (const std::string& text : {std::string("line one\nline two \\ end"), std::string()}) {
        WZDBNote note;
        note.set_text(text);
        note.set_active(WZDBNote::A_ApplyAndDelete);
        note.set_type(7);
        std::string stored;
        ASSERT_EQ(note.object_to_string(stored, 0), WZErrC_ok);
        EXPECT_NE(stored.find("!t!"), std::string::npos) << stored;

        WZObject* created = nullptr;
        ASSERT_EQ(WZObject::object_from_string(stored, created, 0), WZErrC_ok);
        // The class comes from the stored text, so the result arrives as a base pointer and must
        // prove to be a note. It belongs to the caller, who deletes it below.
        WZDBNote* back = dynamic_cast<WZDBNote*>(created);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_text(), text);
        // Neither the active state nor the type is in the record, so a newly created note shows
        // the defaults and not the values set above.
        EXPECT_EQ(back->get_active(), WZDBNote::A_Inactive);
        EXPECT_EQ(back->get_type(), -1);
        delete created;

        // Reading into an existing note leaves its active state and type.
        WZDBNote existing;
        existing.set_active(WZDBNote::A_ApplyAndKeep);
        existing.set_type(2);
        ASSERT_EQ(existing.object_from_string(stored, 0), WZErrC_ok);
        EXPECT_EQ(existing.get_text(), text);
        EXPECT_EQ(existing.get_active(), WZDBNote::A_ApplyAndKeep);
        EXPECT_EQ(existing.get_type(), 2);
    }
}

TEST(WZDBNote, CreateFunctionChecksTheClass)
{
    WZDBObject other;
    WZObject* out = nullptr;
    EXPECT_THROW(WZDBNote::create_wzobject(out, &other), WZErrDetails);
    // The refusal comes before anything is handed out, so there is nothing to delete.
    EXPECT_EQ(out, nullptr);
    // The thrown error also leaves its record in the global error object, where a later test would
    // find it.
    get_wzerror()->clear_all();
}
