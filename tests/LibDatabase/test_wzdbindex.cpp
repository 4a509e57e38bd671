// The undo index: transactions, undo and redo choices, the append-only
// index file, rebuilding from it, and ids that damage put out of range.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbindex.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// In a folder that does not exist yet: writing the first entry makes it.
std::string index_file()
{
    return wztest::temp_dir() + "/key/doc.zavozar.wzdbindex";
}

std::string existing_index_file(const std::string& text)
{
    const std::string path = wztest::temp_dir() + "/doc.zavozar.wzdbindex";
    wztest::write_file(path, text);
    return path;
}

std::string transaction_entry(int id, int status, const std::string& op)
{
    return "@T:\n{WZDBTransaction\n!id!" + std::to_string(id) + "\n!st!" + std::to_string(status) + "\n!op!" + op
           + "\n}\n";
}

std::string index_entry(int lastSave)
{
    return "@I:\n{WZDBIndex\n!lastSave!" + std::to_string(lastSave) + "\n}\n";
}

void add(WZDBIndex& index, const std::string& op)
{
    std::string tag;
    ASSERT_EQ(index.add_transaction(op, tag, 0), WZErrC_ok);
    // What the journal append does once the chunk is written.
    ASSERT_EQ(index.finish_transaction(), WZErrC_ok);
    EXPECT_EQ(tag, std::to_string(index.size() - 1) + ":" + op);
}

} // namespace

TEST(WZDBIndex, InMemoryUndoRedoChoices)
{
    WZDBIndex index;
    EXPECT_FALSE(index.can_undo());
    EXPECT_FALSE(index.can_redo());
    EXPECT_EQ(index.undo(), WZErrC_ok);
    EXPECT_EQ(index.redo(), WZErrC_ok);
    add(index, "A");
    add(index, "B");
    add(index, "C");
    EXPECT_EQ(index.get_undo_operation(), "C");
    EXPECT_EQ(WZErrC_ok, index.undo());
    EXPECT_EQ(WZErrC_ok, index.undo());
    EXPECT_EQ(index.get_undo_operation(), "A");
    // Redo takes the earliest undone: a run of undos is redone in order.
    EXPECT_EQ(index.get_redo_operation(), "B");
    EXPECT_EQ(WZErrC_ok, index.redo());
    EXPECT_EQ(index.get_redo_operation(), "C");
    EXPECT_EQ(index.get_undo_operation(), "B");
    EXPECT_EQ(index.get_status(2), 1);
    EXPECT_EQ(index.get_status(-1), 0);
    EXPECT_EQ(index.get_status(index.size()), 0);
    EXPECT_EQ(index.load(), WZErrC_ok); // no file: nothing changes
    EXPECT_EQ(index.size(), 3);
    EXPECT_EQ(index.get_status(2), 1);
}

TEST(WZDBIndex, FileRecordsEveryChangeInOrder)
{
    const std::string path = index_file();
    WZDBIndex index;
    index.initialise(path);
    add(index, "Paste objects");
    // A new file starts with the token of its history.
    ASSERT_FALSE(index.get_token().empty());
    EXPECT_EQ(wztest::read_file(path),
              "!History!" + index.get_token() + "\n" + transaction_entry(0, 0, "Paste objects"));
    add(index, "B");
    add(index, "C");
    EXPECT_EQ(WZErrC_ok, index.undo());
    EXPECT_EQ(WZErrC_ok, index.undo());
    add(index, "D");
    EXPECT_FALSE(index.can_redo());
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {3, 0}, {1, 2}, {2, 2}};
    EXPECT_EQ(dbtest::index_entries(path), expected);

    // Nothing to undo or redo appends nothing.
    WZDBIndex fresh;
    fresh.initialise(index_file());
    const std::string before = wztest::read_file(fresh.get_filename());
    EXPECT_EQ(fresh.redo(), WZErrC_ok);
    EXPECT_EQ(fresh.undo(), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(fresh.get_filename()), before);

    EXPECT_EQ(WZErrC_ok, index.mark_save());
    EXPECT_EQ(dbtest::index_entries(path).back(), std::make_pair(-1, 4));

    // A second index rebuilt from the file equals the first.
    WZDBIndex rebuilt;
    rebuilt.initialise(path);
    ASSERT_EQ(rebuilt.load(), WZErrC_ok);
    EXPECT_TRUE(rebuilt == index);
    EXPECT_EQ(rebuilt.get_last_save(), 4);
    EXPECT_EQ(rebuilt.get_undo_operation(), "D");
}

TEST(WZDBIndex, LoadRebuildsFromEntries)
{
    const struct
    {
        const char* name;
        std::string text;
        int size;
        std::vector<int> status;
        int lastSave;
    } cases[] = {
        {"gap gives placeholders", transaction_entry(2, 0, "X"), 3, {0, 0, 0}, -1},
        {"later entry wins", transaction_entry(0, 0, "X") + transaction_entry(0, 1, "X"), 1, {1}, -1},
        {"last index entry wins", index_entry(1) + transaction_entry(0, 0, "X") + index_entry(2), 1, {0}, 2},
        {"fields and raw lines skipped", "!junk!1\nraw\n" + transaction_entry(0, 2, "X"), 1, {2}, -1},
        // A kill while an entry was appended leaves part of it at the end.
        {"entry cut off at the end", transaction_entry(0, 1, "X") + "@T:\n{WZDBTransaction\n!id!1\n!st", 1, {1}, -1},
        {"entry cut off before its closing line", index_entry(0) + "@I:\n{WZDBIndex\n!lastSave!1\n", 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBIndex index;
        add(index, "in memory before");
        index.initialise(existing_index_file(c.text));
        ASSERT_EQ(index.load(), WZErrC_ok) << c.name;
        EXPECT_EQ(index.size(), c.size) << c.name;
        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ(index.get_status(i), c.status[static_cast<size_t>(i)]) << c.name;
        EXPECT_EQ(index.get_last_save(), c.lastSave) << c.name;
    }
    WZDBIndex gap;
    gap.initialise(existing_index_file(transaction_entry(2, 0, "X")));
    EXPECT_EQ(WZErrC_ok, gap.load());
    ASSERT_EQ(gap.size(), 3);
    EXPECT_EQ(gap.get_transaction(0)->get_id(), 0);
    EXPECT_EQ(gap.get_transaction(1)->get_operation(), "");
    EXPECT_EQ(gap.get_transaction(2)->get_operation(), "X");
}

TEST(WZDBIndex, DamagedIndexIsRefused)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"negative id", transaction_entry(-3, 0, "X")},
        {"huge id", transaction_entry(2000000000, 0, "X")},
        {"index entry holding a transaction", "@I:\n{WZDBTransaction\n!id!0\n!st!0\n!op!\n}\n"},
        {"transaction entry holding an index", "@T:\n{WZDBIndex\n!lastSave!1\n}\n"},
        {"transaction of an unknown class", "@T:\n{NoSuchTransaction\n!id!1\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBIndex index;
        index.initialise(existing_index_file(transaction_entry(0, 0, "kept") + c.text));
        int ret = 0;
        try {
            ret = index.load();
        } catch (WZErrDetails&) {
            ret = wzerrorvalue();
        }
        EXPECT_TRUE(iswzwarn(ret)) << c.name;
        get_wzerror()->clear_all();
        // What was read before the damage stays.
        EXPECT_EQ(index.size(), 1) << c.name;
        EXPECT_LT(index.size(), 10) << c.name;
    }
}

// Whatever the damage, loading gives a result and holds on to nothing it
// read (the sanitizer build reports a transaction left behind).
TEST(WZDBIndex, RandomDamageGivesErrorsNotLeaks)
{
    std::string good;
    for (int i = 0; i < 6; ++i)
        good += transaction_entry(i, i % 3, "op " + std::to_string(i)) + (i % 2 ? index_entry(i) : "");
    std::mt19937 random(424242);
    for (int round = 0; round < 400; ++round) {
        const std::string text = dbtest::damaged(good, round, random);
        WZDBIndex index;
        index.initialise(existing_index_file(text));
        try {
            (void)index.load(); // a damaged file may be refused: what is kept is the point
        } catch (WZErrDetails&) {
        }
        get_wzerror()->clear_all();
        EXPECT_LE(index.size(), 7);
    }
}

TEST(WZDBTransaction, TagsAndStoredForm)
{
    const struct
    {
        const char* tag;
        int id;
    } cases[] = {{"12:Paste objects", 12}, {"Paste", 0}, {"", 0}, {"-4:x", 0}, {"7", 7}, {"99999999999:x", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(WZDBTransaction::read_transaction_tag(c.tag), c.id) << c.tag;
    }

    WZDBTransaction t(3, "Paste objects");
    EXPECT_EQ(t.write_tag(), "3:Paste objects");
    WZDBTransaction empty(4, "");
    std::string text;
    ASSERT_EQ(empty.object_to_string(text, 0), WZErrC_ok);
    EXPECT_EQ(text, "{WZDBTransaction\n!id!4\n!st!0\n!op!\n}\n");
    WZObject* back = nullptr;
    ASSERT_EQ(WZObject::object_from_string(text, back, 0), WZErrC_ok);
    ASSERT_NE(dynamic_cast<WZDBTransaction*>(back), nullptr);
    EXPECT_TRUE(*dynamic_cast<WZDBTransaction*>(back) == empty);
    delete back;
}

// An undo index file whose transaction ids lie beyond what the file could
// hold comes from damage: it is refused at once, before placeholders for
// the missing ids fill the memory.
TEST(WZDBIndexDamage, IdBeyondWhatTheFileCanHoldIsRefused)
{
    const struct
    {
        const char* name;
        std::string text;
        bool refused;
        int size; // transactions afterwards
    } cases[] = {
        // A gap that a file of this length could have held: placeholders.
        {"small gap", transaction_entry(0, 0, "X") + transaction_entry(20, 0, "X"), false, 21},
        // One byte per id is already far below any real entry's length.
        {"id past the file length", transaction_entry(0, 0, "X") + transaction_entry(1000, 0, "X"), true, 1},
        {"id at the fixed limit",
         transaction_entry(0, 0, "X") + transaction_entry(WZDBIndex::C_MaxTransactionId, 0, "X"), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/doc.wzdbindex";
        wztest::write_file(path, c.text);
        WZDBIndex index;
        index.initialise(path);
        const int ret = index.load();
        EXPECT_EQ(iswzwarn(ret), c.refused);
        if (c.refused) {
            const std::string text = get_wzerror()->get_details(WZErrAspectSystem);
            EXPECT_NE(text.find("is out of range."), std::string::npos) << text;
        }
        get_wzerror()->clear_all();
        EXPECT_EQ(index.size(), c.size);
    }
}

// The reader makes a stored object before it fills it from the entry: a
// failure part-way is passed on with the load's place in the record, and
// the half-read object is not kept (the sanitizer build reports a leak).
TEST(WZDBIndexDamage, ObjectFailingPartWayIsPassedOnNotLeaked)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        // The entry itself is whole; the member inside it is never closed.
        {"transaction", "@T:\n{WZDBTransaction\n!id!1\n!st!0\n@member\n}\n"},
        {"index", "@I:\n{WZDBIndex\n!lastSave!1\n@member\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBIndex index;
        index.initialise(existing_index_file(transaction_entry(0, 0, "kept") + c.text));
        // Reading a member is an error, which throws the record on.
        std::string location;
        try {
            (void)index.load(); // a damaged file may be refused: where is the point
            ADD_FAILURE() << "the load ended without an error";
        } catch (WZErrDetails& caught) {
            EXPECT_EQ(caught.get_details(WZErrAspectSystem), "Could not find the end of the class marker.");
            location = caught.get_location();
        }
        get_wzerror()->clear_all();
        EXPECT_NE(location.find("wzdbindex.cpp:"), std::string::npos) << location;
        EXPECT_EQ(index.size(), 1);
    }
}
