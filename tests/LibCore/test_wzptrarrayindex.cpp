/*
 * Checks that a keyed pointer array and its key map stay in step while elements are added,
 * replaced, extracted, removed and assigned. The constructor flag decides ownership: true makes
 * the array delete its elements, false leaves them to the caller. Entry counts its live objects,
 * and the fixture checks after each test that the count is back at zero, so an element handed out
 * by the array must be freed by the test itself. Refused calls are checked for both their error
 * and the state they leave behind.
 */
#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "tests/LibCore/test_wzerror_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Copies raise the count as well, so elements duplicated by an array assignment show up in alive.
// Equality compares names and not identity; tests that care which object is stored compare
// pointers.
struct Entry
{
    static int alive;
    std::string name;
    explicit Entry(const std::string& n)
        : name(n)
    {
        ++alive;
    }
    Entry(const Entry& other)
        : name(other.name)
    {
        ++alive;
    }
    ~Entry() { --alive; }
    bool operator==(const Entry& other) const { return name == other.name; }
};
int Entry::alive = 0;

class WZPtrArrayIndexTest : public ::testing::Test
{
protected:
    void SetUp() override { Entry::alive = 0; }
    // Runs after the locals of the test body are destroyed, so arrays and unique_ptrs have already
    // freed what they own. A count above zero is a leak, one below zero a double delete.
    void TearDown() override { EXPECT_EQ(Entry::alive, 0) << "elements leaked or deleted twice"; }
    CapturedErrors errors;
};

std::vector<std::string> names(const WZPtrArray<Entry>& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array[i] != nullptr ? array[i]->name : "(null)");
    return out;
}

// Every element is held once and stored under exactly one key, and each key
// names an element of the array.
template <typename K>
void expect_consistent(const WZPtrArrayIndex<Entry, K>& array)
{
    // Equal sizes alone would miss a stale key that balances an element without one, so the loop
    // also looks up each mapped pointer in the array.
    EXPECT_EQ(static_cast<int>(array.get_map().size()), array.size());
    for (const auto& entry : array.get_map())
        EXPECT_GE(array.find_ptr(entry.second, 0), 0);
}
} // namespace

TEST_F(WZPtrArrayIndexTest, KeysAndInsertionOrderAreIndependent)
{
    WZPtrArrayIndex<Entry, int> array(true);
    // Keys 7, 3, 5 are neither ascending nor descending, so an array that followed key order would
    // fail the check on names.
    array.add(new Entry("seven"), 7);
    array.add(new Entry("three"), 3);
    array.add(new Entry("five"), 5);
    EXPECT_EQ(names(array), (std::vector<std::string>{"seven", "three", "five"}));
    EXPECT_EQ(array.tag(0), 7);
    EXPECT_EQ(array.tag(1), 3);
    EXPECT_EQ(array.find_value(5), array[2]);
    EXPECT_EQ(array.find_value(4), nullptr);
    // Looking up the absent key 4 is an ordinary miss: it gives nullptr and raises nothing, unlike
    // extract_value and remove_value.
    EXPECT_FALSE(get_wzerror()->is_error());
    expect_consistent(array);
}

TEST_F(WZPtrArrayIndexTest, AbsentKeysAndBadIndexesAreRaised)
{
    WZPtrArrayIndex<Entry, int> array(true);
    array.add(new Entry("a"), 1);

    Raised raised = raised_by([&] { array.extract_value(4); });
    EXPECT_EQ(raised.code, WZErrC_ArrayBounds);
    EXPECT_EQ(raised.text, "Value not found.");
    get_wzerror()->clear_all();

    raised = raised_by([&] { array.remove_value(4); });
    EXPECT_EQ(raised.text, "Value not found.");
    get_wzerror()->clear_all();

    // With one element, size() is 1 and the only valid index is 0, so this is the first index past
    // the end.
    raised = raised_by([&] { array.extract(array.size()); });
    EXPECT_EQ(raised.code, WZErrC_ArrayBounds);
    EXPECT_EQ(raised.text, "Index 1 out of bounds.");
    get_wzerror()->clear_all();

    // A refused replace does not take ownership. The unique_ptr frees the entry; had the array
    // kept it too, the live count would end below zero.
    std::unique_ptr<Entry> refused(new Entry("never"));
    raised = raised_by([&] { array.replace(3, refused.get()); });
    EXPECT_EQ(raised.text, "Element 3 out of bounds (1 items)");
    get_wzerror()->clear_all();

    raised = raised_by([&] { array.add(nullptr, 2); });
    EXPECT_EQ(raised.code, WZErrC_Assert);
    EXPECT_EQ(raised.text, "Assertion Failed: nentry != nullptr");
    EXPECT_EQ(array.size(), 1);
    expect_consistent(array);
}

TEST_F(WZPtrArrayIndexTest, ExtractAndRemoveKeepArrayAndMapInStep)
{
    WZPtrArrayIndex<Entry, std::string> array(true);
    array.add(new Entry("A"), "a");
    array.add(new Entry("B"), "b");
    array.add(new Entry("C"), "c");

    // Extraction hands ownership to the caller even from an owning array, hence the unique_ptr.
    std::unique_ptr<Entry> first(array.extract(0));
    EXPECT_EQ(first->name, "A");
    EXPECT_EQ(array.find_value("a"), nullptr);

    // With A gone, C no longer sits at the position it was added at, so the lookup by key must
    // find its present place.
    std::unique_ptr<Entry> byKey(array.extract_value("c"));
    EXPECT_EQ(byKey->name, "C");
    EXPECT_EQ(names(array), (std::vector<std::string>{"B"}));

    array.remove_value("b");
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(array.find_value("b"), nullptr);
    EXPECT_EQ(Entry::alive, 2); // B deleted, A and C held here
    expect_consistent(array);
}

TEST_F(WZPtrArrayIndexTest, NonOwningRemoveAndClearLeaveElementsAlive)
{
    // These live on the stack, so a delete by the array would be an error in itself. Both must
    // outlive remove_value and clear.
    Entry x("x"), y("y");
    WZPtrArrayIndex<Entry, int> array(false);
    array.add(&x, 1);
    array.add(&y, 2);
    array.remove_value(1);
    EXPECT_EQ(array.find_value(1), nullptr);
    array.clear();
    EXPECT_EQ(array.size(), 0);
    EXPECT_TRUE(array.get_map().empty());
    EXPECT_EQ(Entry::alive, 2);
}

TEST_F(WZPtrArrayIndexTest, ReplaceKeepsPositionAndKey)
{
    WZPtrArrayIndex<Entry, int> array(true);
    array.add(new Entry("a"), 10);
    array.add(new Entry("b"), 20);
    Entry* e = new Entry("e");
    // No key is passed: the new element inherits key 20 from the element it displaces at position
    // 1.
    EXPECT_EQ(array.replace(1, e), WZErrC_ok);
    EXPECT_EQ(array[1], e);
    EXPECT_EQ(array.find_value(20), e);
    EXPECT_EQ(Entry::alive, 2); // old element deleted
    expect_consistent(array);
}

TEST_F(WZPtrArrayIndexTest, DuplicateKeyReplacesTheOldElement)
{
    WZPtrArrayIndex<Entry, int> array(true);
    array.add(new Entry("first"), 1);
    array.add(new Entry("other"), 2);
    // Key 1 is taken, so this add acts as a replace. Three entries were created and "first" is
    // deleted, which leaves two alive.
    array.add(new Entry("second"), 1);
    // The key names the new element, at the old one's place; the old one is
    // gone rather than left in the array without a key.
    EXPECT_EQ(names(array), (std::vector<std::string>{"second", "other"}));
    EXPECT_EQ(array.find_value(1)->name, "second");
    EXPECT_EQ(Entry::alive, 2);
    expect_consistent(array);

    // Adding the element already stored under its key changes nothing.
    array.add(array[0], 1);
    // Deleting the old element before noticing that it is also the new one would leave a dangling
    // pointer in slot 0.
    EXPECT_EQ(names(array), (std::vector<std::string>{"second", "other"}));
    EXPECT_EQ(Entry::alive, 2);
}

TEST_F(WZPtrArrayIndexTest, UnkeyedElementIsReportedNotConfused)
{
    WZPtrArrayIndex<Entry, int> array(true);
    array.add(new Entry("keyed"), 5);
    array.push_back(new Entry("unkeyed")); // the base's own add leaves it unkeyed

    Raised raised = raised_by([&] { array.tag(1); });
    EXPECT_EQ(raised.code, WZErrC_MapCorrupt);
    get_wzerror()->clear_all();

    // Held by a raw pointer and deleted below, because the refused replace leaves it with the
    // caller.
    Entry* replacement = new Entry("new");
    raised = raised_by([&] { array.replace(1, replacement); });
    EXPECT_EQ(raised.code, WZErrC_MapCorrupt);
    get_wzerror()->clear_all();
    delete replacement;
    // Key 5 still names its own element; nothing else changed.
    EXPECT_EQ(array.find_value(5)->name, "keyed");
    EXPECT_EQ(names(array), (std::vector<std::string>{"keyed", "unkeyed"}));

    WZPtrArrayIndex<Entry, int> empty(true);
    raised = raised_by([&] { empty.tag(0); });
    EXPECT_EQ(raised.code, WZErrC_ArrayBounds);
}

TEST_F(WZPtrArrayIndexTest, AssignmentCopiesUnderTheSameKeys)
{
    WZPtrArrayIndex<Entry, std::string> source(true);
    // Added in the reverse of key order, so a copy that walked the map instead of the array would
    // come out as A, M, Z.
    source.add(new Entry("Z"), "z");
    source.add(new Entry("M"), "m");
    source.add(new Entry("A"), "a");

    WZPtrArrayIndex<Entry, std::string> copy(true);
    copy.add(new Entry("old"), "old");
    copy = source;
    EXPECT_EQ(names(copy), (std::vector<std::string>{"Z", "M", "A"}));
    for (const char* key : {"z", "m", "a"}) {
        ASSERT_NE(copy.find_value(key), nullptr);
        // An owning target makes its own elements: equal names, different pointers. That gives
        // three alive in each array, six in all, with "old" deleted.
        EXPECT_NE(copy.find_value(key), source.find_value(key));
        EXPECT_EQ(copy.find_value(key)->name, source.find_value(key)->name);
    }
    EXPECT_EQ(copy.find_value("old"), nullptr);
    EXPECT_EQ(Entry::alive, 6);
    expect_consistent(copy);

    // A non-owning target takes over the source's pointers instead of copying the elements.
    WZPtrArrayIndex<Entry, std::string> shared(false);
    shared = source;
    EXPECT_EQ(shared.find_value("m"), source.find_value("m"));
}

TEST_F(WZPtrArrayIndexTest, AssignmentFromCorruptMapStopsAtTheBadKey)
{
    WZPtrArrayIndex<Entry, int> source(true);
    source.add(new Entry("one"), 1);
    source.add(new Entry("two"), 2);
    source.add(new Entry("three"), 3);
    // Taking an element out through the base leaves its key behind.
    std::unique_ptr<Entry> stray(source.WZPtrArray<Entry>::extract(1));

    WZPtrArrayIndex<Entry, int> copy(true);
    // Both remaining elements arrive, but mapping the keys stops at 2, whose element is no longer
    // in the source. Key 1 is mapped by then and key 3 is not.
    const Raised raised = raised_by([&] { copy = source; });
    EXPECT_EQ(raised.code, WZErrC_MapCorrupt);
    EXPECT_EQ(raised.text, "Corrupt map.");
    EXPECT_EQ(names(copy), (std::vector<std::string>{"one", "three"}));
    EXPECT_NE(copy.find_value(1), nullptr);
    EXPECT_EQ(copy.find_value(3), nullptr); // keys after the bad one are not mapped
    // Puts the element of key 2 back so that array and map agree again before clear, and the array
    // deletes it.
    source.WZPtrArray<Entry>::push_back(stray.release());
    source.clear();
}
