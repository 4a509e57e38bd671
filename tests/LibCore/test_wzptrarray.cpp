/*
 * Exercises a pointer array that either owns its elements or merely refers to them, using an
 * element type that counts its live instances and its equality calls. The fixture zeroes the live
 * count before a test and expects zero after it, so each test also checks ownership: a copy must
 * add instances, and a removal from an owning array must take one away. Failing calls run through
 * raised_by, which hands back the code, text and location of the error for comparison. Error
 * actions and pending records sit in shared state, so tests that raise several errors clear the
 * record between them, and the one that changes the action sets it back.
 */
#include "LibCore/ptrarray/wzptrarray.h"
#include "tests/LibCore/test_wzerror_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// An element that counts live instances and equality calls.
struct Item
{
    static int alive;
    // SetUp does not reset this one, so a test that reads it must zero it first.
    static int compares;
    int key;
    int tag;
    Item(int k, int t = 0)
        : key(k)
        , tag(t)
    {
        ++alive;
    }
    // Written out so that copies are counted too: an implicit copy would skip the increment while
    // its destructor still decremented, and the balance in TearDown would fail.
    Item(const Item& other)
        : key(other.key)
        , tag(other.tag)
    {
        ++alive;
    }
    ~Item() { --alive; }
    // Compares the key and ignores the tag, so two items can be equal and still be told apart by a
    // test.
    bool operator==(const Item& other) const
    {
        ++compares;
        return key == other.key;
    }
};
int Item::alive = 0;
int Item::compares = 0;

// Answers 1 when a belongs after b and 0 otherwise. A tie looks the same as "already in order":
// keys (2, 1) give 1, while (1, 1) and (1, 2) both give 0.
int by_key(const Item& a, const Item& b)
{
    return a.key > b.key ? 1 : 0;
}

class WZPtrArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { Item::alive = 0; }
    // Runs after the test body has returned, when its local arrays and items are already
    // destroyed, so anything still counted was left behind.
    void TearDown() override { EXPECT_EQ(Item::alive, 0) << "elements leaked or deleted twice"; }
    CapturedErrors errors;
};

// Dereferences each entry, so the array must hold no null entries.
std::vector<int> keys(const WZPtrArray<Item>& array)
{
    std::vector<int> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array[i]->key);
    return out;
}
} // namespace

TEST_F(WZPtrArrayTest, BoundsErrorsNameIndexAndSize)
{
    WZPtrArray<Item> array(true);
    array.push_back(new Item(1));
    array.push_back(new Item(2));
    array += new Item(3);

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    // The valid range depends on the call: with 3 items, get and remove refuse index 3, while
    // insert first fails at 4 because inserting at 3 appends. The null passed to insert also shows
    // that the index is checked before the pointer, as the bounds error is the one reported.
    const Case cases[] = {
        {"get(3)", [&] { array.get(3); }, "Element 3 out of bounds (3 items)"},
        {"get(-1)", [&] { array.get(-1); }, "Element -1 out of bounds (3 items)"},
        {"check_bounds(3, 0)", [&] { array.check_bounds(3, 0); }, "Element 3 out of bounds (3 items)"},
        {"insert(4)", [&] { array.insert(4, nullptr); }, "Element 4 out of bounds (3 items)"},
        {"insert(-1)", [&] { array.insert(-1, nullptr); }, "Element -1 out of bounds (3 items)"},
        {"remove(3)", [&] { array.remove(3); }, "Element 3 out of bounds (3 items)"},
        {"extract(3)", [&] { array.extract(3); }, "Element 3 out of bounds (3 items)"},
        {"replace(-1)", [&] { array.replace(-1, nullptr); }, "Element -1 out of bounds (3 items)"},
        {"find_ptr(x, 3)", [&] { array.find_ptr(array[0], 3); }, "Element 3 out of bounds (3 items)"},
        {"find_ptr(x, -1)", [&] { array.find_ptr(array[0], -1); }, "Element -1 out of bounds (3 items)"},
        {"sort first 5", [&] { array.sort(by_key, 5, -1); }, "Element 5 out of bounds (3 items)"},
        {"sort last 3", [&] { array.sort(by_key, 0, 3); }, "Element 3 out of bounds (3 items)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised raised = raised_by(c.call);
        EXPECT_TRUE(raised.thrown) << c.what;
        EXPECT_EQ(raised.code, WZErrC_ArrayBounds) << c.what;
        EXPECT_EQ(raised.text, c.text) << c.what;
        // A refused call must leave the contents as they were; the later cases rely on the same
        // three items.
        EXPECT_EQ(keys(array), (std::vector<int>{1, 2, 3})) << c.what;
        get_wzerror()->clear_all();
    }
    // The second argument widens the upper limit: index 3 of 3 items passes with 1 and is refused
    // with 0, as in the table above.
    EXPECT_EQ(array.check_bounds(3, 1), WZErrC_ok);
    EXPECT_EQ(array.check_bounds(0, 0), WZErrC_ok);
}

TEST_F(WZPtrArrayTest, PropagatedBoundsErrorCarriesBothLocations)
{
    WZPtrArray<Item> array(true);
    const Raised raised = raised_by([&] { array.remove(0); });
    ASSERT_TRUE(raised.thrown);
    // Raised in check_bounds, then this operation's own step appended.
    EXPECT_EQ(raised.location.find("wzptrarray.h:"), 0u);
    // The leading comma shows a second location behind the first, not the first one found again.
    EXPECT_NE(raised.location.find(", wzptrarray.h:"), std::string::npos);
}

TEST_F(WZPtrArrayTest, NullElementsAreRefused)
{
    WZPtrArray<Item> array(true);
    // Index 0 is valid for an insert into an empty array, so the null pointer is the sole reason
    // for that call to fail.
    for (auto call :
         std::vector<std::function<void()>>{[&] { array.push_back(nullptr); }, [&] { array += nullptr; },
                                            [&] { array.add(nullptr); }, [&] { array.insert(0, nullptr); }}) {
        const Raised raised = raised_by(call);
        EXPECT_EQ(raised.code, WZErrC_Assert);
        EXPECT_EQ(raised.text, "Assertion Failed: nentry != nullptr");
        get_wzerror()->clear_all();
    }
    EXPECT_EQ(array.size(), 0);
}

TEST_F(WZPtrArrayTest, ReturnActionGivesValuesInsteadOfThrowing)
{
    // With this action an error comes back as a return value. The setting outlives the array, so
    // the last line of the test restores throwing for the tests that follow.
    get_wzerror()->set_action(WZErrActionReturn, WZErrSeverityError);
    WZPtrArray<Item> array(true);
    const int value = array.remove(5);
    EXPECT_EQ(value, WZErrDetails::compute_combination(WZErrC_ArrayBounds, WZErrSeverityError));
    // The returned error also carries the propagating operation's location.
    const std::string trail = wzerrorlocation_get();
    EXPECT_EQ(trail.find("wzptrarray.h:"), 0u) << trail;
    EXPECT_NE(trail.find(", wzptrarray.h:"), std::string::npos) << trail;
    EXPECT_EQ(array.get(0), nullptr);
    EXPECT_EQ(array.find_ptr(nullptr, -1), -1);
    get_wzerror()->set_action(WZErrActionThrow, WZErrSeverityError);
}

TEST_F(WZPtrArrayTest, InsertRemoveExtractReplace)
{
    WZPtrArray<Item> array(true);
    array.add(new Item(2));
    EXPECT_EQ(array.insert(0, new Item(1)), WZErrC_ok);
    EXPECT_EQ(array.insert(array.size(), new Item(4)), WZErrC_ok); // appends
    EXPECT_EQ(array.insert(2, new Item(3)), WZErrC_ok);
    EXPECT_EQ(keys(array), (std::vector<int>{1, 2, 3, 4}));

    EXPECT_EQ(array.remove(1), WZErrC_ok);
    EXPECT_EQ(Item::alive, 3); // owned element deleted
    // The caller owns an extracted element; the unique_ptr deletes it at the end of the test,
    // which keeps the live count balanced.
    std::unique_ptr<Item> taken(array.extract(0));
    EXPECT_EQ(taken->key, 1);
    EXPECT_EQ(Item::alive, 3); // extracted element alive
    EXPECT_EQ(keys(array), (std::vector<int>{3, 4}));

    // The old element (key 3) is deleted as the new one comes in, so the count stays at 3: keys 9
    // and 4 in the array, and 1 in taken.
    EXPECT_EQ(array.replace(0, new Item(9)), WZErrC_ok);
    EXPECT_EQ(Item::alive, 3);
    EXPECT_EQ(array.replace(0, array[0]), WZErrC_ok); // same element is kept, not deleted
    EXPECT_EQ(array[0]->key, 9);
    EXPECT_EQ(keys(array), (std::vector<int>{9, 4}));
}

TEST_F(WZPtrArrayTest, NonOwningArrayLeavesElementsAlive)
{
    // These live on the stack, so an array that deleted them would be an error.
    Item a(1), b(2);
    {
        WZPtrArray<Item> array(false);
        array.push_back(&a);
        array.push_back(&b);
        array.push_back(&a);
        EXPECT_EQ(array.remove_ptr(&a), WZErrC_ok); // only the first entry goes
        EXPECT_EQ(array.size(), 2);
        // Removing the first entry from a, b, a leaves b, a.
        EXPECT_EQ(array[1], &a);
        array.clear();
        EXPECT_EQ(array.size(), 0);
        EXPECT_FALSE(array.is_managed());
        // Leaves an entry in place for the destructor, which must not delete it either; the inner
        // scope ends before the count is checked.
        array.push_back(&b);
    }
    EXPECT_EQ(Item::alive, 2);
}

TEST_F(WZPtrArrayTest, FindByValueAndByPointer)
{
    WZPtrArray<Item> array(true);
    array.push_back(new Item(1));
    array.push_back(new Item(2));
    const Item probe(2);
    EXPECT_EQ(array.find(&probe, 0), 1);
    // A start index outside the array simply finds nothing here, whereas find_ptr raises a bounds
    // error for one on a filled array.
    EXPECT_EQ(array.find(&probe, -1), -1);
    EXPECT_EQ(array.find(&probe, 5), -1);
    EXPECT_EQ(array.find_ptr(&probe, 0), -1); // equal value, different object
    EXPECT_EQ(array.find_ptr(array[1], 0), 1);
    EXPECT_EQ(array.find_ptr(array[0], 1), -1);

    WZPtrArray<Item> empty(true);
    EXPECT_EQ(empty.find_ptr(&probe, 0), -1);
    EXPECT_EQ(empty.find_ptr(&probe, 7), -1); // empty array: no error
    const Raised raised = raised_by([&] { empty.remove_ptr(nullptr); });
    EXPECT_EQ(raised.code, WZErrC_ArrayBounds);
    EXPECT_EQ(raised.text, "Could not locate pointer in array to remove.");
}

TEST_F(WZPtrArrayTest, SetManagedOnlyWhenEmpty)
{
    WZPtrArray<Item> array(true);
    EXPECT_EQ(array.set_managed(false), WZErrC_ok);
    EXPECT_EQ(array.set_managed(true), WZErrC_ok);
    array.push_back(new Item(1));
    // Changing the flag now would change who must delete the element already held, so it is
    // refused and the array still deletes its item.
    const Raised raised = raised_by([&] { array.set_managed(false); });
    EXPECT_EQ(raised.code, WZErrC_ArrayFull);
    EXPECT_EQ(raised.text, "The array already contains values.");
    EXPECT_TRUE(array.is_managed());
}

TEST_F(WZPtrArrayTest, SortIsStableInReverseForEqualElements)
{
    WZPtrArray<Item> array(true);
    // B, A1, C, A2 ordered by letter only gives A2, A1, B, C.
    array.push_back(new Item(2, 0));
    array.push_back(new Item(1, 1));
    array.push_back(new Item(3, 0));
    array.push_back(new Item(1, 2));
    EXPECT_EQ(array.sort(by_key, 0, -1), WZErrC_ok);
    EXPECT_EQ(keys(array), (std::vector<int>{1, 1, 2, 3}));
    // The tags tell the equal keys apart: the item added last (tag 2) comes first.
    EXPECT_EQ(array[0]->tag, 2);
    EXPECT_EQ(array[1]->tag, 1);

    WZPtrArray<Item> partial(true);
    for (int k : {9, 5, 3, 7, 1})
        partial.push_back(new Item(k));
    // Sorts from index 1 to the end, which -1 stands for: 9 stays in front and 5, 3, 7, 1 become
    // 1, 3, 5, 7.
    EXPECT_EQ(partial.sort(by_key, 1, -1), WZErrC_ok);
    EXPECT_EQ(keys(partial), (std::vector<int>{9, 1, 3, 5, 7}));
    // The last index is included: positions 0 to 2 hold 9, 1, 3 and become 1, 3, 9, while 5 and 7
    // stay.
    EXPECT_EQ(partial.sort(by_key, 0, 2), WZErrC_ok);
    EXPECT_EQ(keys(partial), (std::vector<int>{1, 3, 9, 5, 7}));
}

TEST_F(WZPtrArrayTest, SortLargerArrays)
{
    WZPtrArray<Item> array(true);
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    unsigned seed = 12345;
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Keys lie between 0 and 49, so 200 items are certain to contain duplicates.
        const int k = static_cast<int>((seed >> 16) % 50);
        array.push_back(new Item(k));
        expected.push_back(k);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(array.sort(by_key, 0, -1), WZErrC_ok);
    EXPECT_EQ(keys(array), expected);
}

TEST_F(WZPtrArrayTest, SortNullComparator)
{
    WZPtrArray<Item> array(true);
    array.push_back(new Item(1));
    EXPECT_EQ(array.sort(nullptr, 0, -1), WZErrC_ok); // one element: nothing tested
    array.push_back(new Item(2));
    // Two elements need a comparison, so the missing comparator is now noticed.
    const Raised raised = raised_by([&] { array.sort(nullptr, 0, -1); });
    EXPECT_EQ(raised.code, WZErrC_NullPointer);
    EXPECT_EQ(raised.text, "Null function pointer");
}

TEST_F(WZPtrArrayTest, AssignmentCopiesOrSharesByTargetFlag)
{
    WZPtrArray<Item> source(true);
    source.push_back(new Item(1));
    source.push_back(new Item(2));
    source.push_back(new Item(3));

    WZPtrArray<Item> owning(true);
    owning.push_back(new Item(99));
    owning = source;
    EXPECT_EQ(Item::alive, 6); // 99 deleted, three new copies
    owning[0]->key = 42;
    EXPECT_EQ(source[0]->key, 1);
    EXPECT_TRUE(owning.is_managed());

    WZPtrArray<Item> sharing(false);
    // The target keeps its own flag and takes the same pointers, so source must outlive it; being
    // declared earlier, it is destroyed later.
    sharing = source;
    EXPECT_EQ(sharing[2], source[2]);
    EXPECT_FALSE(sharing.is_managed());
}

TEST_F(WZPtrArrayTest, EqualityComparesElementsNotFlags)
{
    WZPtrArray<Item> a(true), b(false);
    Item one(1), two(2);
    a.push_back(new Item(1));
    a.push_back(new Item(2));
    b.push_back(&one);
    b.push_back(&two);
    EXPECT_TRUE(a == b);
    b.push_back(&one);
    // The successful comparison above has already counted calls.
    Item::compares = 0;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Item::compares, 0); // sizes differ: no element compared
    WZPtrArray<Item> e1(true), e2(false);
    EXPECT_TRUE(e1 == e2);
}

TEST_F(WZPtrArrayTest, CopiesAndArraysOfArrays)
{
    WZPtrArray<Item> owning(true);
    owning.push_back(new Item(1));
    // A copy-constructed array takes its flag from the source, unlike assignment, which keeps the
    // target's. An owning source therefore gives new elements and a sharing one the same pointers.
    const WZPtrArray<Item> deep(owning);
    EXPECT_TRUE(deep.is_managed());
    EXPECT_NE(deep[0], owning[0]);
    WZPtrArray<Item> sharing(false);
    sharing.push_back(owning[0]);
    const WZPtrArray<Item> shallow(sharing);
    EXPECT_FALSE(shallow.is_managed());
    EXPECT_EQ(shallow[0], owning[0]);

    // Rows of cells: copying the outer array copies every inner one.
    WZPtrArray<WZPtrArray<Item>> rows(true);
    rows.push_back(new WZPtrArray<Item>(true));
    rows[0]->push_back(new Item(5));
    rows.push_back(new WZPtrArray<Item>(true));
    rows.replace(1, nullptr); // null entries are stored by replace only
    WZPtrArray<WZPtrArray<Item>> copy(true);
    // The inner array is itself owning, so copying it duplicates its item; the null entry stays
    // null.
    copy = rows;
    ASSERT_EQ(copy.size(), 2);
    EXPECT_EQ(copy[1], nullptr);
    EXPECT_NE(copy[0]->get(0), rows[0]->get(0));
    EXPECT_EQ(copy[0]->get(0)->key, 5);
    // One item each in owning, deep, the first row and its copy; sharing and shallow add none.
    EXPECT_EQ(Item::alive, 4);

    // A read-only, non-owning list.
    WZPtrArray<const Item> readOnly(false);
    readOnly.push_back(owning[0]);
    EXPECT_EQ(readOnly.find(owning[0], 0), 0);
}
