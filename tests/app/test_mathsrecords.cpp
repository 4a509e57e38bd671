// The maths records (runs, sessions, exercises) read from their stored text
// and written back: every field taken into its member, whatever order the
// lines come in, odd values read as their adaptors read them, unknown lines
// kept in their order, a repeated field kept for the document check, and
// the older forms still read.
#include "app/maths/exercise.h"
#include "app/maths/go.h"
#include "app/maths/session.h"

#include "LibObject/object/wzobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Stored dates: micro (when not 0), second, minute, hour, day and month from
// 0, five-digit year, zone.
const std::string C_Start = "120000070605030202026000000"; // 2026-03-04 05:06:07.12
// Read in pairs after the six digits of microseconds: 330000, then 00 seconds, 07 minutes, 05
// hours, day 03, month 02, year 02026 and zone 000000. Day and month count from 0, so 03 and 02
// mean the 4th of March.
const std::string C_End = "330000000705030202026000000";   // 2026-03-04 05:07:00.33
// Microseconds of 0 are left out, which makes the text 21 digits long instead of 27.
const std::string C_Whole = "070605030202026000000";       // 2026-03-04 05:06:07
// Five seconds after C_Whole, so that the older slot form with "+5" must come out as a slot ending
// here.
const std::string C_Later = "120605030202026000000";       // 2026-03-04 05:06:12
const std::string C_Blank = "000000000009999000000";       // the blank date
const std::string C_Created = "000000000102026000000";     // 2026-02-01 00:00:00
// The lines of the base class, written behind a record's own fields wherever they stood when read.
// C_Created has to be defined above this, as constants in one file are set up in order.
const std::string C_Base = "!WZDBObject+I!12\n!WZDBObject+CT!" + C_Created + "\n";

// `stored` and `written` are the same where the text must survive unchanged, and differ where
// reading puts lines in order or changes a value.
struct RecordCase
{
    const char* what;
    std::string stored;
    std::string written;
};

// Reads the record as a load does and writes it back.
void expect_written_back(const RecordCase& c)
{
    SCOPED_TRACE(c.what);
    std::unique_ptr<WZObject> read;
    // This form of the call picks the class from the name after the opening brace and hands the
    // new object over to `read`.
    ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(c.stored, read, 0));
    ASSERT_NE(nullptr, read);
    std::string text;
    ASSERT_EQ(WZErrC_ok, read->object_to_string(text, 0));
    EXPECT_EQ(c.written, text);
}

std::string go(const std::string& lines)
{
    return "{Go\n" + lines + "}\n";
}

// Gives the fields in the order in which they are written, so it serves for the expected text even
// where the lines were read in another order.
std::string go_fields(const std::string& exercise, const std::string& time, const std::string& complete)
{
    return "!exercise!" + exercise + "\n!time!" + time + "\n!complete!" + complete + "\n";
}

} // namespace

TEST(MathsRecords, RunsReadEveryFieldAndWriteBackAsStored)
{
    const std::string slot = C_Start + "=" + C_End;
    // A slot is start=end, or start& when both ends are the same instant, so equal ends are
    // written back in the short form. In the older form 07 seconds and "+5" give an end at 12
    // seconds. An hour of 25 on day 03 carries over to hour 01 on day 04. Numbers are read up to
    // the first character that is no digit: 0042 gives 42 and 12abc gives 12. Of a repeated field
    // the first value counts, and the later line is kept behind the base lines.
    const RecordCase cases[] = {
        {"every field", go(go_fields("7", slot, "1") + C_Base), go(go_fields("7", slot, "1") + C_Base)},
        {"base lines first", go(C_Base + go_fields("7", slot, "0")), go(go_fields("7", slot, "0") + C_Base)},
        {"own lines apart",
         go("!complete!1\n!WZDBObject+I!12\n!time!" + slot + "\n!WZDBObject+CT!" + C_Created + "\n!exercise!7\n"),
         go(go_fields("7", slot, "1") + C_Base)},
        {"dates without microseconds", go(go_fields("7", C_Whole + "=" + C_Later, "1") + C_Base),
         go(go_fields("7", C_Whole + "=" + C_Later, "1") + C_Base)},
        {"one instant", go(go_fields("7", C_Whole + "&", "0") + C_Base),
         go(go_fields("7", C_Whole + "&", "0") + C_Base)},
        {"never started", go(go_fields("-1", C_Blank + "&", "0") + C_Base),
         go(go_fields("-1", C_Blank + "&", "0") + C_Base)},
        {"the same instant at both ends", go(go_fields("7", C_Whole + "=" + C_Whole, "0") + C_Base),
         go(go_fields("7", C_Whole + "&", "0") + C_Base)},
        // The older form: the start and the run's length in seconds.
        {"older slot form", go(go_fields("7", C_Whole + "+5", "1") + C_Base),
         go(go_fields("7", C_Whole + "=" + C_Later, "1") + C_Base)},
        {"slot followed by other text", go(go_fields("7", C_Whole + "=" + C_Later + "x", "1") + C_Base),
         go(go_fields("7", C_Whole + "=" + C_Later, "1") + C_Base)},
        {"a letter inside a date", go(go_fields("7", "07060x030202026000000&", "1") + C_Base),
         go(go_fields("7", "405701000001970000000=" + C_Blank, "1") + C_Base)},
        {"hour past the day", go(go_fields("7", "070625030202026000000&", "1") + C_Base),
         go(go_fields("7", "070601040202026000000&", "1") + C_Base)},
        {"odd numbers", go(go_fields("0042", slot, "1") + C_Base), go(go_fields("42", slot, "1") + C_Base)},
        {"negative exercise", go(go_fields("-5", slot, "1") + C_Base), go(go_fields("-5", slot, "1") + C_Base)},
        {"number with text after it", go(go_fields("12abc", slot, "1") + C_Base),
         go(go_fields("12", slot, "1") + C_Base)},
        {"missing fields keep the new run's values", go(C_Base), go(go_fields("-1", C_Blank + "&", "0") + C_Base)},
        {"unknown lines kept in order",
         go("!colour!blue\n" + go_fields("7", slot, "1") + "!X+exercise!9\n" + C_Base + "!size!3\n"),
         go(go_fields("7", slot, "1") + C_Base + "!colour!blue\n!X+exercise!9\n!size!3\n")},
        {"a repeat is kept after the fields", go(go_fields("7", slot, "1") + "!exercise!8\n" + C_Base),
         go(go_fields("7", slot, "1") + C_Base + "!exercise!8\n")},
        {"a repeat before the other fields", go("!exercise!7\n!exercise!8\n!time!" + slot + "\n!complete!1\n" + C_Base),
         go(go_fields("7", slot, "1") + C_Base + "!exercise!8\n")},
    };
    for (const RecordCase& c : cases)
        expect_written_back(c);
}

TEST(MathsRecords, SessionsReadTheirRunListInOrderAndWriteBackAsStored)
{
    const std::string fields = "!start!" + C_Whole + "\n!complete!1\n";
    // Run lines form a list, so a second !go!5 is another entry and no repeated field. They keep
    // their order even when other lines stand between them, and are written first. The number 08
    // is read as decimal 8. A second !start! is a repeat and is kept among the unknown lines, in
    // the order read.
    const RecordCase cases[] = {
        {"every field", "{Session\n!go!5\n!go!7\n!go!5\n" + fields + C_Base + "}\n",
         "{Session\n!go!5\n!go!7\n!go!5\n" + fields + C_Base + "}\n"},
        {"run lines apart", "{Session\n!go!5\n!start!" + C_Whole + "\n!go!7\n" + C_Base + "!go!9\n!complete!1\n}\n",
         "{Session\n!go!5\n!go!7\n!go!9\n" + fields + C_Base + "}\n"},
        {"no runs", "{Session\n" + fields + C_Base + "}\n", "{Session\n" + fields + C_Base + "}\n"},
        {"odd values", "{Session\n!go!-3\n!go!08\n!start!" + C_Start + "\n!complete!0\n" + C_Base + "}\n",
         "{Session\n!go!-3\n!go!8\n!start!" + C_Start + "\n!complete!0\n" + C_Base + "}\n"},
        {"unknown lines and a repeat kept",
         "{Session\n!note!a\n!go!5\n" + fields + "!start!" + C_Later + "\n" + C_Base + "!note!b\n}\n",
         "{Session\n!go!5\n" + fields + C_Base + "!note!a\n!start!" + C_Later + "\n!note!b\n}\n"},
    };
    for (const RecordCase& c : cases)
        expect_written_back(c);
}

TEST(MathsRecords, ExercisesReadEveryFieldAndWriteBackAsStored)
{
    const std::string maxTime = "0000000000000125@";
    // The value lines go between the maximum and the number, the place where the list is written,
    // so a case can pass its own or none.
    auto fields = [&](const std::string& name, const std::string& values) {
        return "!name!" + name + "\n!type!3\n!minimum!2\n!maximum!9\n" + values + "!number!16\n!sequencing!0\n!maxTime!"
               + maxTime + "\n!maxMistakes!4\n!active!0\n!schedule!2\n";
    };
    // The values are not in rising order, so a list that was sorted on reading or writing would
    // show.
    const std::string values = "!value!7\n!value!3\n";
    // In the second case the lines for 7 and 3 are far apart but keep their order. In the escaped
    // name a line break is stored as a backslash and an n, so the name stays on one line. The case
    // without fields shows a new exercise's own values, such as a minimum of 1 and a maximum of
    // 12, with no value line.
    const RecordCase cases[] = {
        {"every field", "{Exercise\n" + fields("Division by 7, 3", values) + C_Base + "}\n",
         "{Exercise\n" + fields("Division by 7, 3", values) + C_Base + "}\n"},
        {"lines in another order",
         "{Exercise\n!schedule!2\n!value!7\n!active!0\n!maxMistakes!4\n!maxTime!" + maxTime
             + "\n!sequencing!0\n!number!16\n" + C_Base
             + "!value!3\n!maximum!9\n!minimum!2\n!type!3\n!name!Division by 7, 3\n}\n",
         "{Exercise\n" + fields("Division by 7, 3", values) + C_Base + "}\n"},
        {"escaped name", "{Exercise\n" + fields("Back\\\\slash\\nline", values) + C_Base + "}\n",
         "{Exercise\n" + fields("Back\\\\slash\\nline", values) + C_Base + "}\n"},
        {"missing fields keep the new exercise's values", "{Exercise\n" + C_Base + "}\n",
         "{Exercise\n!name!\n!type!0\n!minimum!1\n!maximum!12\n!number!12\n!sequencing!1\n!maxTime!"
         "0000000000000000@\n!maxMistakes!12\n!active!1\n!schedule!1\n"
             + C_Base + "}\n"},
        {"unknown lines and a repeat kept",
         "{Exercise\n!hint!x\n" + fields("Tables", values) + "!type!0\n" + C_Base + "!hint!y\n}\n",
         "{Exercise\n" + fields("Tables", values) + C_Base + "!hint!x\n!type!0\n!hint!y\n}\n"},
    };
    for (const RecordCase& c : cases)
        expect_written_back(c);
}

// A field held twice is kept for the document check, which refuses the record.
TEST(MathsRecords, ARepeatedOwnFieldIsFoundByTheDocumentCheck)
{
    // The last case has no field twice and expects an empty name, so the check is also shown not
    // to report a sound record.
    const struct
    {
        std::string stored;
        const char* field;
    } cases[] = {
        {go("!exercise!7\n!time!" + C_Whole + "&\n!time!" + C_Later + "&\n!complete!1\n" + C_Base), "time"},
        {"{Session\n!complete!1\n!start!" + C_Whole + "\n!complete!0\n" + C_Base + "}\n", "complete"},
        {"{Exercise\n!name!A\n!name!B\n" + C_Base + "}\n", "name"},
        {go(go_fields("7", C_Whole + "&", "1") + C_Base), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<WZObject> read;
        // Reading succeeds in spite of the repeat; it is repeated_field() that names the field
        // afterwards.
        ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(c.stored, read, 0));
        EXPECT_EQ(c.field, read->repeated_field(0));
    }
}

// Reading a record into an object that already holds lists (as a journal
// replay reads a changed record over the loaded one) replaces them.
TEST(MathsRecords, ARecordReadOverAnObjectReplacesItsLists)
{
    // The member form of object_from_string() reads into the object it is called on. Runs 1 and 2
    // must give way to run 5; adding to the list instead would give three runs.
    Session session;
    session.add_go(1);
    session.add_go(2);
    ASSERT_EQ(WZErrC_ok, session.object_from_string("{Session\n!go!5\n!complete!0\n" + C_Base + "}\n", 0));
    ASSERT_EQ(1, session.get_ngos());
    EXPECT_EQ(5, session.get_go_no(0));

    Exercise exercise;
    exercise.set_value(4, true);
    ASSERT_EQ(WZErrC_ok, exercise.object_from_string("{Exercise\n!value!7\n" + C_Base + "}\n", 0));
    EXPECT_EQ("7", exercise.get_values());
    // This record has no value line at all, and the 7 read before must still go. The list
    // therefore has to be emptied by the reading itself and not on meeting the first value.
    ASSERT_EQ(WZErrC_ok, exercise.object_from_string("{Exercise\n" + C_Base + "}\n", 0));
    EXPECT_EQ("", exercise.get_values());
}
