// Sessions: a new session, its run list, change marks, copies and its record.
//   Session - the empty session, list changes, setters that mark only real
//             changes, the record written and read back (each run list
//             whole, whatever was read before it), copies and the create
//             function
#include "app/maths/go.h"
#include "app/maths/session.h"

#include "LibCore/error/wzerror.h"
#include "tests/app/mathstest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using mathstest::at;
using mathstest::change_mark;

namespace {

// Reads the list back by index in list order, so comparing the result with a vector checks length,
// order and repeated ids together.
std::vector<int> ids_of(const Session& s)
{
    std::vector<int> ids;
    for (int i = 0; i < s.get_ngos(); ++i)
        ids.push_back(s.get_go_no(i));
    return ids;
}

// Builds the list through add_go in the order given. Repeated ids are kept, which the removal and
// remap cases rely on.
Session with_gos(std::initializer_list<int> ids)
{
    Session s;
    for (int id : ids)
        s.add_go(id);
    return s;
}

} // namespace

TEST(Session, NewSessionIsEmptyAndOpen)
{
    Session s;
    EXPECT_EQ(0, s.get_ngos());
    EXPECT_FALSE(s.get_start().is_ok());
    EXPECT_TRUE(s.get_start().is_blank());
    EXPECT_FALSE(s.get_complete());
    EXPECT_EQ(-1, s.get_go_no(-1));
    // With no runs even index 0 is out of range, and it answers -1 just as a negative index does.
    EXPECT_EQ(-1, s.get_go_no(0));

    std::string text;
    ASSERT_EQ(WZErrC_ok, s.object_to_string(text, 0));
    // An empty list leaves no go entry in the record at all, while start and complete are written
    // even when they were never set.
    EXPECT_EQ(std::string::npos, text.find("!go!"));
    EXPECT_NE(std::string::npos, text.find("!start!"));
    EXPECT_NE(std::string::npos, text.find("!complete!0"));
}

TEST(Session, RunListChanges)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> ids;
        int removed;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"every run of the id goes", {5, 7, 5}, 5, {7}},
        {"an id not in the list changes nothing", {5, 7, 5}, 9, {5, 7, 5}},
        {"a run in the middle", {1, 2, 3}, 2, {1, 3}},
        {"an empty list", {}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = with_gos(c.ids);
        // Taken after the list is built, so that only remove_go is measured. The session must stay
        // unmarked even in the cases where the list shrinks.
        const long mark = change_mark();
        s.remove_go(c.removed);
        EXPECT_EQ(c.left, ids_of(s));
        EXPECT_FALSE(s.has_changed_since(mark));
    }
    Session s = with_gos({4, 8});
    EXPECT_EQ(8, s.get_go_no(1));
    // The count itself is the first index past the end: with two runs, index 2 gives -1.
    EXPECT_EQ(-1, s.get_go_no(s.get_ngos()));
    EXPECT_EQ(WZErrC_ok, s.clear_gos());
    EXPECT_EQ(0, s.get_ngos());

    // Remapping replaces each matching id in place: both 7s become 12, and 3 keeps its position
    // between them.
    Session remapped = with_gos({7, 3, 7});
    remapped.remap_id(7, 12);
    EXPECT_EQ((std::vector<int>{12, 3, 12}), ids_of(remapped));
}

TEST(Session, SettersMarkOnlyRealChanges)
{
    Session s;
    s.set_start(at(2026, 12, 12, 9, 0, 0));
    // Taken after the first set_start, so the next two calls only repeat values already held: the
    // same time, and the false a new session starts with.
    long mark = change_mark();
    s.set_start(at(2026, 12, 12, 9, 0, 0));
    s.set_complete(false);
    EXPECT_FALSE(s.has_changed_since(mark));
    s.set_complete(true);
    EXPECT_TRUE(s.has_changed_since(mark));
    // A fresh mark is needed because set_complete(true) has already counted as a change; with the
    // old mark the next check would pass whatever set_start did.
    mark = change_mark();
    s.set_start(at(2026, 12, 12, 9, 0, 1));
    EXPECT_TRUE(s.has_changed_since(mark));
    EXPECT_TRUE(s.get_start() == at(2026, 12, 12, 9, 0, 1));
}

TEST(Session, WritesAndReadsBackEqual)
{
    Session s = with_gos({5, 7, 5, 12});
    s.set_start(at(2026, 12, 12, 9, 30, 15));
    s.set_complete(true);
    std::string text;
    ASSERT_EQ(WZErrC_ok, s.object_to_string(text, 0));
    // Entries follow list order, so 7, the second run, stands before 12, the last.
    EXPECT_LT(text.find("!go!7"), text.find("!go!12"));

    WZObject* created = nullptr;
    ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(text, created, 0));
    // The caller owns the created object. Holding it here frees it even when a later ASSERT leaves
    // the test early.
    std::unique_ptr<WZObject> owner(created);
    const Session* read = dynamic_cast<Session*>(created);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ((std::vector<int>{5, 7, 5, 12}), ids_of(*read));
    EXPECT_TRUE(read->get_start() == s.get_start());
    EXPECT_TRUE(read->get_complete());
}

// Each record's run list is read whole and in order, whatever lists were
// read before it (longer, shorter, none, one of thousands) and whatever the
// session held before (a record read over a session, as a journal's replay
// does).
TEST(Session, ReadsEachRunListWholeWhateverWasReadBefore)
{
    // Gives n consecutive ids beginning at from: count(10, 100) is 100 to 109.
    const auto count = [](int n, int from) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(from + i);
        return ids;
    };
    // The order matters: short and empty lists follow longer ones, so ids left over from an
    // earlier read would show. The list after the 5000 runs is empty, and {42, 0, 42} has both a
    // zero id and a repeat.
    const std::vector<std::vector<int>> lists = {{}, {7},         count(10, 100), {3, 3, 3},   count(5000, 1),
                                                 {}, {42, 0, 42}, count(10, 200), count(17, 1)};
    // Kept across all passes, unlike the objects created inside the loop. Its own 99 and 98 must
    // already be gone after the first pass, whose list is empty.
    Session into = with_gos({99, 98});
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(i);
        Session written;
        for (int id : lists[i])
            written.add_go(id);
        std::string text;
        ASSERT_EQ(WZErrC_ok, written.object_to_string(text, 0));

        WZObject* created = nullptr;
        ASSERT_EQ(WZErrC_ok, WZObject::object_from_string(text, created, 0));
        std::unique_ptr<WZObject> owner(created);
        const Session* read = dynamic_cast<Session*>(created);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(lists[i], ids_of(*read));

        // Reading over a session replaces its list instead of adding to it: after the second pass
        // it holds just 7.
        ASSERT_EQ(WZErrC_ok, into.object_from_string(text, 0));
        EXPECT_EQ(lists[i], ids_of(into));
    }
}

TEST(Session, CopiesCompareEqualAndCreateFunctionChecksTheClass)
{
    Session s = with_gos({1, 2});
    s.set_start(at(2026, 1, 1, 0, 0, 0));
    Session copy(s);
    EXPECT_TRUE(copy == s);
    // Equality covers the run list, and the copy has its own: adding 3 leaves {1, 2, 3} against
    // {1, 2}.
    copy.add_go(3);
    EXPECT_FALSE(copy == s);

    WZObject* out = nullptr;
    ASSERT_EQ(WZErrC_ok, Session::create_wzobject(out, &s));
    std::unique_ptr<WZObject> owner(out);
    EXPECT_TRUE(*dynamic_cast<Session*>(out) == s);

    // A Go is passed as the source object where a Session is required, so the call must be refused
    // with this message.
    Go go;
    mathstest::expect_create_refuses(Session::create_wzobject, go, "Dynamic cast to Session failed.");
}
