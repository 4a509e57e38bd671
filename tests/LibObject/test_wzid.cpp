// Object identifiers: text forms, stream reading, matching, and identifier lists.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzidlist.h"

#include <QLine>
#include <QVariant>

#include <climits>

using IdTest = ObjTest;

TEST_F(IdTest, TextFormsPrintAndParse)
{
    EXPECT_EQ("-1/-1/-1/", WZId().to_string());
    EXPECT_EQ("12/3/-1/", WZId(12, 3).to_string());
    EXPECT_EQ("-2147483648/2147483647/0/", WZId(INT_MIN, INT_MAX, 0).to_string());
    std::ostringstream out;
    out << WZId(0, -5, 7);
    EXPECT_EQ("0/-5/7/", out.str());

    struct Case
    {
        const char* text;
        WZId parsed;   // from_string
        WZId streamed; // operator>>
        const char* rest;
    } cases[] = {
        {"12/3/-1/", WZId(12, 3, -1), WZId(12, 3, -1), ""},
        {"12/3/-1", WZId(12, 3, -1), WZId(12, 3, -1), ""},
        {"12", WZId(12, -1, -1), WZId(12, 0, 0), ""},
        {"12/3", WZId(12, 3, -1), WZId(12, 3, 0), ""},
        {"12//", WZId(12, 0, -1), WZId(12, 0, 0), ""},
        {"12//7/", WZId(12, 0, 7), WZId(12, 0, 7), ""},
        {"", WZId(), WZId(), ""},
        {"//", WZId(0, 0, -1), WZId(), ""},
        {"7/8/9/10/", WZId(7, 8, 9), WZId(7, 8, 9), "10/"},
        {"7/8\nnext", WZId(7, 8, 0), WZId(7, 8, 0), "next"},
        {"x/ 4/5z/", WZId(0, 4, 5), WZId(0, 4, 5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (std::string(c.text).find('\n') == std::string::npos) {
            EXPECT_EQ(c.parsed, WZId::from_string(c.text));
        }
        EXPECT_EQ(c.streamed, WZId::from_stream_form(c.text));
        std::istringstream in(c.text);
        WZId id(9, 9, 9);
        in >> id;
        EXPECT_EQ(c.streamed, id);
        in.clear();
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(c.rest, rest);
    }
}

TEST_F(IdTest, EqualityMatchingAndPacking)
{
    const WZId five(5);
    const WZId full(5, 2, 7);
    EXPECT_EQ(WZId(5, -1, -1), five);
    EXPECT_TRUE(five.compare(full));
    EXPECT_TRUE(full.compare(five));
    EXPECT_NE(five, full);
    EXPECT_TRUE(full == 5);
    EXPECT_FALSE(full.compare(WZId(5, 3, 7)));
    EXPECT_FALSE(full.compare(WZId(5, 2, 8)));
    EXPECT_FALSE(WZId(-1).compare(WZId(4))); // the id itself is never a wildcard
    EXPECT_TRUE(WZId(-1).compare(WZId(-1, 4, 4)));

    const QVariant carried = QVariant::fromValue(full);
    EXPECT_EQ(full, carried.value<WZId>());

    const QLine line = full.to_qline();
    EXPECT_EQ(QLine(5, 2, 7, 0), line);
    EXPECT_EQ(full, WZId::from_qline(line));

    WZId reset(1, 2, 3);
    reset.set_defaults(true);
    EXPECT_EQ(WZId::C_Empty, reset);
}

TEST_F(IdTest, ListsAddAsSetsAndRemoveWithGivenWildcards)
{
    WZIdList list;
    list.add(5, -1, -1);
    list.add(5, 2, 3); // matched by 5/-1/-1
    list.add(WZId(6, 1, 1));
    list.add(6, -1, -1); // matched by 6/1/1
    list.insert(WZId(4, 0, 0));
    list.insert(WZId(6, 1, 9)); // not matched: groups differ
    ASSERT_EQ(4, list.size());
    EXPECT_EQ(WZId(6, 1, 9), list[0]);
    EXPECT_EQ(WZId(4, 0, 0), list[1]);
    EXPECT_EQ((std::vector<int>{6, 4, 5, 6}), list.get_ids());
    EXPECT_TRUE(list.is_marked(5, 9, 9));
    EXPECT_EQ(-1, list.index_of(WZId(5, 2, 7)));
    EXPECT_EQ(2, list.index_of(WZId(5)));

    list.remove(5, 2, 3); // an element's own -1 is no wildcard here
    EXPECT_EQ(4, list.size());
    list.remove(WZId(6, 1, -1));
    EXPECT_EQ((std::vector<int>{4, 5}), list.get_ids());
    list.remove(5, -1, -1);
    EXPECT_EQ((std::vector<int>{4}), list.get_ids());

    list.set_ids({4, 4, 6});
    EXPECT_EQ(2, list.size());
    EXPECT_EQ(WZId(6), list[1]);
    EXPECT_EQ(WZId::C_Empty, list[2]);
    EXPECT_EQ(&WZId::C_Empty, &list[-1]);
    EXPECT_EQ(-1, list.sequence(5));
    list.replace(WZId(8, 1, 1), 1);
    list.replace(WZId(9), 7);
    EXPECT_EQ(1, list.sequence(1));

    WZIdList other;
    other.add(8, 1, 1);
    other.add(10, 0, 0);
    list.append(other);
    list.append(list);
    EXPECT_EQ((std::vector<int>{4, 8, 10}), list.get_ids());

    WZIdList copy(list);
    EXPECT_TRUE(copy == list);
    EXPECT_EQ(WZId(4), copy.pop());
    EXPECT_TRUE(copy != list);
    EXPECT_EQ(8, copy.first_id());
    EXPECT_EQ(1, copy.first_sequence());
    int count = 0;
    for (const WZId& id : copy)
        count += id.m_id;
    EXPECT_EQ(18, count);

    WZIdList empty;
    EXPECT_EQ(WZId(), empty.pop());
    EXPECT_EQ(&WZId::C_Empty, &empty.first());
    EXPECT_EQ(-1, empty.first_id());
    EXPECT_EQ(-1, empty.first_sequence());

    std::ostringstream dump;
    dump << other;
    EXPECT_NE(std::string::npos, dump.str().find("WZIdList"));
    EXPECT_NE(std::string::npos, dump.str().find("10/0/0/"));
}

TEST_F(IdTest, ListLookupsFollowEveryWayTheListChanges)
{
    // After each change, is_marked must agree with a walk over the elements.
    const auto agrees = [](const WZIdList& list, const std::vector<WZId>& probes) {
        for (const WZId& probe : probes) {
            bool walked = false;
            for (const WZId& element : list)
                walked = walked || element.compare(probe);
            if (list.is_marked(probe) != walked)
                return false;
        }
        return true;
    };
    const std::vector<WZId> probes = {WZId(5), WZId(5, 1, 1), WZId(6, 2, -1), WZId(6, 4, -1),
                                      WZId(7), WZId(8, 0, 0), WZId(9)};
    const struct
    {
        const char* name;
        void (*change)(WZIdList&);
        std::vector<int> ids;
    } cases[] = {
        {"written through an iterator", [](WZIdList& l) { l.begin()->m_id = 7; }, {7, 6, 8}},
        {"written backwards through an iterator", [](WZIdList& l) { l.rbegin()->m_id = 9; }, {5, 6, 9}},
        {"an element replaced", [](WZIdList& l) { l.replace(WZId(9), 2); }, {5, 6, 9}},
        {"the first popped", [](WZIdList& l) { l.pop(); }, {6, 8}},
        {"removed by wildcard", [](WZIdList& l) { l.remove(6, -1, -1); }, {5, 8}},
        {"one of a number's elements removed",
         [](WZIdList& l) {
             l.add(6, 4, 4);
             l.remove(6, 2, -1);
         },
         {5, 8, 6}},
        {"inserted in front", [](WZIdList& l) { l.insert(WZId(9)); }, {9, 5, 6, 8}},
        {"cleared and refilled",
         [](WZIdList& l) {
             l.set_ids({8, 9, 8});
         },
         {8, 9}},
        {"assigned",
         [](WZIdList& l) {
             l = WZIdList();
             l.add(7, 0, 0);
         },
         {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZIdList list;
        list.add(5, 1, 1);
        list.add(6, 2, 3);
        list.add(8, -1, -1);
        c.change(list);
        EXPECT_EQ(list.get_ids(), c.ids);
        EXPECT_TRUE(agrees(list, probes));
        const WZIdList copy(list);
        EXPECT_TRUE(agrees(copy, probes)) << "a copy looks up alike";
        // Later adds and removes work on what the list now holds.
        for (int id : c.ids)
            list.add(id, -1, -1);
        EXPECT_EQ(list.get_ids(), c.ids) << "what it holds is not added twice";
        list.add(WZId(11));
        EXPECT_TRUE(list.is_marked(WZId(11, 4, 4)));
        for (int id : c.ids)
            list.remove(id, -1, -1);
        EXPECT_EQ(list.get_ids(), std::vector<int>{11}) << "what it holds can be removed";
        EXPECT_TRUE(agrees(list, probes));
    }
}
