// Object identifiers: text forms, stream reading, matching, and identifier
// lists; a list carried through random changes beside a plain model of it.
#include "tests/LibObject/objtestclasses.h"

#include "LibObject/object/wzidlist.h"

#include <QLine>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using IdTest = ObjTest;

// The two readers differ on numbers that are absent: from_string leaves them at -1, while
// operator>> makes them 0 once a first number was there. So "12" is 12/-1/-1 for one and 12/0/0
// for the other. An empty place between slashes is 0 for both when a number leads, as in "12//7/".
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
        // What the stream still holds after one identifier: reading stops behind the third slash,
        // leaving "10/" of "7/8/9/10/", or behind the line end, leaving "next".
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
        // The row with a line end is about where stream reading stops, so from_string is not asked
        // about it.
        if (std::string(c.text).find('\n') == std::string::npos) {
            EXPECT_EQ(c.parsed, WZId::from_string(c.text));
        }
        EXPECT_EQ(c.streamed, WZId::from_stream_form(c.text));
        std::istringstream in(c.text);
        // Starts from values no row expects, so a number that operator>> leaves unset shows up;
        // the empty text must give -1/-1/-1, not 9/9/9.
        WZId id(9, 9, 9);
        in >> id;
        EXPECT_EQ(c.streamed, id);
        in.clear();
        // These iterators take characters straight from the buffer, so blanks in the rest are not
        // skipped.
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(c.rest, rest);
    }
}

// Equality wants all three numbers alike, while compare lets a -1 in the second or third place, on
// either side, match anything.
TEST_F(IdTest, EqualityMatchingAndPacking)
{
    const WZId five(5);
    const WZId full(5, 2, 7);
    EXPECT_EQ(WZId(5, -1, -1), five);
    EXPECT_TRUE(five.compare(full));
    EXPECT_TRUE(full.compare(five));
    EXPECT_NE(five, full);
    // Against a plain int only the id counts. Were the 5 turned into 5/-1/-1 first, this would be
    // false, as the check above shows.
    EXPECT_TRUE(full == 5);
    EXPECT_FALSE(full.compare(WZId(5, 3, 7)));
    EXPECT_FALSE(full.compare(WZId(5, 2, 8)));
    EXPECT_FALSE(WZId(-1).compare(WZId(4))); // the id itself is never a wildcard
    EXPECT_TRUE(WZId(-1).compare(WZId(-1, 4, 4)));

    const QVariant carried = QVariant::fromValue(full);
    EXPECT_EQ(full, carried.value<WZId>());

    const QLine line = full.to_qline();
    // The three numbers fill x1, y1 and x2 in that order, and y2 stays 0.
    EXPECT_EQ(QLine(5, 2, 7, 0), line);
    EXPECT_EQ(full, WZId::from_qline(line));

    WZId reset(1, 2, 3);
    reset.set_defaults(true);
    EXPECT_EQ(WZId::C_Empty, reset);
}

// Adding and is_marked go by compare, index_of by equality, and remove treats only the -1 it is
// given as a wildcard. The steps build on one another, so the expected contents depend on their
// order.
TEST_F(IdTest, ListsAddAsSetsAndRemoveWithGivenWildcards)
{
    WZIdList list;
    list.add(5, -1, -1);
    list.add(5, 2, 3); // matched by 5/-1/-1
    list.add(WZId(6, 1, 1));
    list.add(6, -1, -1); // matched by 6/1/1
    list.insert(WZId(4, 0, 0));
    list.insert(WZId(6, 1, 9)); // not matched: groups differ
    // Two of the six calls added nothing. As insert puts in front, the order is now 6/1/9, 4/0/0,
    // 5/-1/-1, 6/1/1.
    ASSERT_EQ(4, list.size());
    EXPECT_EQ(WZId(6, 1, 9), list[0]);
    EXPECT_EQ(WZId(4, 0, 0), list[1]);
    EXPECT_EQ((std::vector<int>{6, 4, 5, 6}), list.get_ids());
    EXPECT_TRUE(list.is_marked(5, 9, 9));
    // 5/-1/-1 would match 5/2/7 under compare, but index_of wants an equal element.
    EXPECT_EQ(-1, list.index_of(WZId(5, 2, 7)));
    EXPECT_EQ(2, list.index_of(WZId(5)));

    list.remove(5, 2, 3); // an element's own -1 is no wildcard here
    EXPECT_EQ(4, list.size());
    // The open group takes out 6/1/9 and 6/1/1 together.
    list.remove(WZId(6, 1, -1));
    EXPECT_EQ((std::vector<int>{4, 5}), list.get_ids());
    list.remove(5, -1, -1);
    EXPECT_EQ((std::vector<int>{4}), list.get_ids());

    // Replaces the former contents and drops the repeated 4, leaving two elements.
    list.set_ids({4, 4, 6});
    EXPECT_EQ(2, list.size());
    EXPECT_EQ(WZId(6), list[1]);
    EXPECT_EQ(WZId::C_Empty, list[2]);
    // Comparing addresses shows that an index out of range gives the shared constant itself and
    // not a temporary.
    EXPECT_EQ(&WZId::C_Empty, &list[-1]);
    EXPECT_EQ(-1, list.sequence(5));
    list.replace(WZId(8, 1, 1), 1);
    // Position 7 is beyond the two elements, so nothing changes; the ids checked after the appends
    // contain no 9.
    list.replace(WZId(9), 7);
    EXPECT_EQ(1, list.sequence(1));

    WZIdList other;
    other.add(8, 1, 1);
    other.add(10, 0, 0);
    // Only 10/0/0 is new, since 8/1/1 is already there. Appending the list to itself then finds
    // all its elements present and must neither grow nor loop.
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
    // After the pop the copy holds 8 and 10.
    EXPECT_EQ(18, count);

    // An empty list answers with the empty identifier or -1 instead of failing.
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

// A write through an iterator happens after begin() or rbegin() has returned, so no list method
// sees it; lookups must still be right afterwards.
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
    // On the starting list 5/1/1, 6/2/3, 8/-1/-1 the probes for 7, 9 and 6/4 find nothing and the
    // others do, so a lookup stuck on either answer is caught.
    const std::vector<WZId> probes = {WZId(5), WZId(5, 1, 1), WZId(6, 2, -1), WZId(6, 4, -1),
                                      WZId(7), WZId(8, 0, 0), WZId(9)};
    const struct
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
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
             // The second 6 goes to the end and the first is then removed, giving 5, 8, 6; the
             // number 6 must still be found through the element that stays.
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
        // With both wildcards given, each id goes whatever its other numbers are, which leaves the
        // 11 added above.
        for (int id : c.ids)
            list.remove(id, -1, -1);
        EXPECT_EQ(list.get_ids(), std::vector<int>{11}) << "what it holds can be removed";
        EXPECT_TRUE(agrees(list, probes));
    }
}

// Random changes (adds and inserts, removes with and without wildcards,
// pops, replacements, writes through an iterator), emptying the list from
// either end as often as from the middle; after each one the list holds what
// a plain vector changed by the rules gives, in its order, by every way of
// reading it.
TEST_F(IdTest, ListsFollowAPlainModelThroughRandomChanges)
{
    std::vector<WZId> model;
    // The model uses the same compare rule as the list. As nothing that matches an element is ever
    // put in, no two elements of the model match each other.
    const auto matched = [&](const WZId& id) {
        return std::any_of(model.begin(), model.end(), [&](const WZId& e) { return e.compare(id); });
    };
    const auto add = [&](const WZId& id, bool front) {
        if (!matched(id))
            model.insert(front ? model.begin() : model.end(), id);
    };
    // A negative argument is the wildcard; an element's own -1 counts as an ordinary value, so
    // removing 5/2/3 leaves 5/-1/-1 in place.
    const auto remove = [&](int id, int seq, int group) {
        model.erase(std::remove_if(model.begin(), model.end(),
                                   [&](const WZId& e) {
                                       return e.m_id == id && (seq < 0 || e.m_seq == seq)
                                              && (group < 0 || e.m_group == group);
                                   }),
                    model.end());
    };
    std::mt19937 random(71);
    // Gives 0 to below - 1. A below of 0 would divide by zero, hence the size checks at the calls.
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    WZIdList list;
    for (int step = 0; step < 6000; ++step) {
        // Ids run from 0 to 39, the other two numbers from -1 to 2 and from -1 to 1, so matches
        // and wildcards come up often.
        const WZId id(pick(40), pick(4) - 1, pick(3) - 1);
        const int size = static_cast<int>(model.size());
        // The first or the last position, or 0 for an empty model.
        const int end = size > 0 ? (pick(2) == 0 ? 0 : size - 1) : 0;
        std::string change;
        switch (pick(9)) {
        case 0:
        case 1:
            change = "add";
            list.add(id);
            add(id, false);
            break;
        case 2:
            change = "insert";
            list.insert(id);
            add(id, true);
            break;
        case 3:
            change = "remove with wildcards";
            list.remove(id.m_id, -1, -1);
            remove(id.m_id, -1, -1);
            break;
        case 4:
            change = "remove as given";
            list.remove(id);
            remove(id.m_id, id.m_seq, id.m_group);
            break;
        case 5:
            change = "remove at an end";
            if (size > 0) {
                // A -1 in the element acts as a wildcard here, yet only this element goes, because
                // any other it could hit would have matched it and not been let in.
                const WZId at = model[static_cast<size_t>(end)];
                list.remove(at);
                remove(at.m_id, at.m_seq, at.m_group);
            }
            break;
        case 6: {
            change = "pop";
            const WZId expected = model.empty() ? WZId() : model.front();
            if (!model.empty())
                model.erase(model.begin());
            EXPECT_EQ(expected, list.pop());
            break;
        }
        case 7:
            change = "replace";
            // An identifier that matches an element is skipped, since putting it in would break
            // the rule that no two elements match.
            if (size > 0 && !matched(id)) {
                const int index = pick(size);
                list.replace(id, index);
                model[static_cast<size_t>(index)] = id;
            }
            break;
        default:
            change = "written through an iterator";
            if (size > 0 && !matched(id)) {
                *(list.rbegin() + (size - 1 - end)) = id;
                // Counted from the back, position end is size - 1 - end steps on: of five
                // elements, end 4 is rbegin() itself and end 0 is four steps further.
                model[static_cast<size_t>(end)] = id;
            }
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + change);
        ASSERT_EQ(model, std::vector<WZId>(list.begin(), list.end()));
        ASSERT_EQ(static_cast<int>(model.size()), list.size());
        ASSERT_EQ(std::vector<WZId>(model.rbegin(), model.rend()), std::vector<WZId>(list.rbegin(), list.rend()));
        ASSERT_EQ(model.empty() ? WZId::C_Empty : model.front(), list.first());
        for (int i = 0; i < list.size(); ++i)
            ASSERT_EQ(model[static_cast<size_t>(i)], list[i]);
        ASSERT_EQ(WZId::C_Empty, list[list.size()]);
        // Probes with the identifier just drawn, with its number alone, and with a number that may
        // have nothing to do with the change.
        for (const WZId& probe : {id, WZId(id.m_id), WZId(pick(40))})
            ASSERT_EQ(matched(probe), list.is_marked(probe));
        if (!model.empty()) {
            // size was taken before the change, so the remainder brings the position into the
            // present model: three elements, one popped, pick 2 gives 2 % 2 = 0. After an add to
            // an empty list, pick(1) avoids a zero argument.
            const size_t at = static_cast<size_t>(pick(size > 0 ? size : 1)) % model.size();
            const auto first = std::find(model.begin(), model.end(), model[at]);
            ASSERT_EQ(static_cast<int>(first - model.begin()), list.index_of(model[at]));
        }
        if (step % 100 == 0) {
            const WZIdList copy(list);
            ASSERT_EQ(model, std::vector<WZId>(copy.begin(), copy.end()));
            ASSERT_TRUE(copy == list);
        }
    }
}
