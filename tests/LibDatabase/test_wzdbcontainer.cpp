// Typed child containers: membership, lookups by member tag, the classes a
// container takes, the factory.
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbfactory.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Apple : public WZDBObject
{};
class Pear : public WZDBObject
{};

std::unique_ptr<Apple> apple(int id, const std::string& memberTag)
{
    std::unique_ptr<Apple> a(new Apple());
    a->set_id(id, WZDate(), true);
    WZDBObject parent;
    parent.set_id(100, WZDate(), true);
    a->set_parent(&parent, "A", memberTag, nullptr);
    a->set_parent_ptr(nullptr, nullptr);
    return a;
}

class Counted
{
public:
    Counted() { ++made; }
    static int made;
};
int Counted::made = 0;

class CountedDB : public Counted, public WZDBFactory<CountedDB>
{};

} // namespace

TEST(WZDBContainer, MemberTagLookupsGoInOrder)
{
    WZDBContainer<Apple> box("A");
    auto a = apple(1, "m");
    auto b = apple(2, "m");
    auto c = apple(3, "");
    for (Apple* x : {a.get(), b.get(), c.get()})
        ASSERT_EQ(WZErrC_ok, box.add_object(x));
    EXPECT_EQ(a.get(), box.find_member_tag("m"));
    EXPECT_EQ(2, box.get_num_member_tag("m"));
    EXPECT_EQ(c.get(), box.find_member_tag(""));
    EXPECT_EQ(nullptr, box.find_member_tag("M"));
    EXPECT_EQ(0, box.get_num_member_tag("zz"));
    WZPtrArray<WZDBObject> found(false);
    box.find_all_member_tag("m", found);
    ASSERT_EQ(2, found.size());
    EXPECT_EQ(b.get(), found[1]);
}

TEST(WZDBContainer, ListHoldsRepeatsWhileTheIdIndexKeepsTheLatest)
{
    WZDBContainer<Apple> box("A");
    auto a = apple(1, "m");
    auto sameId = apple(1, "m");
    ASSERT_EQ(WZErrC_ok, box.add_object(a.get()));
    ASSERT_EQ(WZErrC_ok, box.add_object(a.get()));
    EXPECT_EQ(2, box.m_object.size());
    EXPECT_EQ(2, box.get_num_member_tag("m"));
    ASSERT_EQ(WZErrC_ok, box.add_object(sameId.get()));
    EXPECT_EQ(3, box.m_object.size());
    EXPECT_EQ(sameId.get(), box.m_object.find_value(1));
    box.clear();
    EXPECT_EQ(0, box.m_object.size());
    EXPECT_EQ(1, a->get_id()); // members are not deleted
}

// The id index is filled only when asked: lookups between adds, after a
// clear, and after a member's id changed must still see what was added, in
// the order it was added.
TEST(WZDBContainer, IdIndexFollowsAddsMadeAroundLookups)
{
    auto a = apple(1, "m");
    auto b = apple(2, "m");
    auto sameId = apple(1, "m");
    WZDBContainer<Apple> box("A");
    ASSERT_EQ(WZErrC_ok, box.add_object(a.get()));
    EXPECT_EQ(a.get(), box.m_object.find_value(1));
    EXPECT_EQ(nullptr, box.m_object.find_value(2));
    ASSERT_EQ(WZErrC_ok, box.add_object(b.get()));
    ASSERT_EQ(WZErrC_ok, box.add_object(sameId.get()));
    EXPECT_EQ(b.get(), box.m_object.find_value(2));
    EXPECT_EQ(sameId.get(), box.m_object.find_value(1));
    EXPECT_EQ(-1, box.m_object.tag(0)); // its id was taken over
    EXPECT_EQ(2, box.m_object.tag(1));

    // Indexed under the id it had when added.
    b->set_id(5, WZDate(), true);
    EXPECT_EQ(b.get(), box.m_object.find_value(2));
    EXPECT_EQ(nullptr, box.m_object.find_value(5));

    box.clear();
    EXPECT_EQ(nullptr, box.m_object.find_value(1));
    ASSERT_EQ(WZErrC_ok, box.add_object(b.get()));
    EXPECT_EQ(nullptr, box.m_object.find_value(2));
    EXPECT_EQ(b.get(), box.m_object.find_value(5));
    EXPECT_EQ(5, box.m_object.tag(0));
}

TEST(WZDBContainer, RefusesAnObjectOfAnotherClass)
{
    WZDBContainer<Apple> box("A");
    Pear pear;
    pear.set_id(7, WZDate(), true);
    EXPECT_THROW(box.add_object(&pear), WZErrDetails);
    EXPECT_EQ("Could not cast object ID 7 to WZDBObject.", dbtest::take_error_text());
    EXPECT_EQ(0, box.m_object.size());
}

// A container takes an object of its own class, or of a class derived from
// it (found by its bases, wherever the class's part lies in the object), and
// refuses any other object and a null one.
TEST(WZDBContainer, TakesItsClassAndTheClassesDerivedFromIt)
{
    class GreenApple : public Apple
    {};
    // The apple part after another base, so that the object's address and
    // its apple part's differ.
    class Basket : public Counted, public Apple
    {};
    Apple plain;
    GreenApple green;
    Basket basket;
    Pear pear;
    WZDBObject bare;
    const struct
    {
        const char* name;
        WZDBObject* object;
        Apple* asApple; // what a box of apples holds, null when refused
    } cases[] = {
        {"apple", &plain, &plain}, {"green apple", &green, &green}, {"basket", &basket, &basket},
        {"pear", &pear, nullptr},  {"bare object", &bare, nullptr}, {"null", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBContainer<Apple> apples("A");
        WZDBContainer<WZDBObject> any("A");
        if (c.asApple != nullptr) {
            ASSERT_EQ(WZErrC_ok, apples.add_object(c.object));
            ASSERT_EQ(1, apples.m_object.size());
            EXPECT_EQ(c.asApple, apples.m_object[0]);
        } else {
            EXPECT_THROW(apples.add_object(c.object), WZErrDetails);
            const int id = c.object != nullptr ? c.object->get_id() : -1;
            EXPECT_EQ("Could not cast object ID " + std::to_string(id) + " to WZDBObject.", dbtest::take_error_text());
            EXPECT_EQ(0, apples.m_object.size());
        }
        if (c.object != nullptr) {
            ASSERT_EQ(WZErrC_ok, any.add_object(c.object));
            EXPECT_EQ(c.object, any.m_object[0]);
        }
    }
}

TEST(WZDBContainer, EqualityNeedsTheSameMembersInOrder)
{
    auto a = apple(1, "x");
    auto b = apple(2, "y");
    WZDBContainer<Apple> one("A");
    WZDBContainer<Apple> two("A");
    one.add_object(a.get());
    one.add_object(b.get());
    two.add_object(a.get());
    two.add_object(b.get());
    EXPECT_TRUE(one == two);
    WZDBContainer<Apple> reversed("A");
    reversed.add_object(b.get());
    reversed.add_object(a.get());
    EXPECT_FALSE(one == reversed);
    WZDBContainer<Apple> otherTag("B");
    otherTag.add_object(a.get());
    otherTag.add_object(b.get());
    EXPECT_FALSE(one == otherTag);
}

TEST(WZDBFactory, KeepsEveryInstanceInCreationOrder)
{
    const int before = WZDBFactory<CountedDB>::m_database.size();
    CountedDB* first = WZDBFactory<CountedDB>::create_instance();
    CountedDB* second = WZDBFactory<CountedDB>::create_instance();
    EXPECT_NE(first, second);
    ASSERT_EQ(before + 2, WZDBFactory<CountedDB>::m_database.size());
    EXPECT_EQ(first, WZDBFactory<CountedDB>::m_database[before]);
    EXPECT_EQ(second, WZDBFactory<CountedDB>::m_database[before + 1]);
}
