// An object's link list: the first link lives in the list itself, later
// ones in room apart. WZDBObjectLinks: order, removal, copies and
// comparison across that boundary, and a link of the list appended to
// itself while it grows. WZDBObjectLinksOfAnObject: an object's links
// through add, remove, copy, renumbering and its record.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbobjectlinks.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ids count up from 100, so no two links are equal, while tags come round again after three: a
// fourth link is 103 with "tag0", the tag of link 100. A shorter result is the beginning of a
// longer one.
std::vector<WZDBObjectLink> made_links(int count)
{
    std::vector<WZDBObjectLink> links;
    for (int i = 0; i < count; ++i)
        links.emplace_back(100 + i, "tag" + std::to_string(i % 3));
    return links;
}

// Appends one link at a time, so a list of two or more has grown past the link it holds in itself.
WZDBObjectLinks list_of(const std::vector<WZDBObjectLink>& links)
{
    WZDBObjectLinks list;
    for (const WZDBObjectLink& link : links)
        list.push_back(link);
    return list;
}

// Reads through the list's iterators into a plain vector, so that checks of order and content do
// not lean on the list's own comparison.
std::vector<WZDBObjectLink> contents(const WZDBObjectLinks& list)
{
    return std::vector<WZDBObjectLink>(list.begin(), list.end());
}

} // namespace

TEST(WZDBObjectLinks, KeepOrderAndRemoveAnyOneAtEveryCount)
{
    for (int count = 0; count <= 5; ++count) {
        SCOPED_TRACE(count);
        const std::vector<WZDBObjectLink> links = made_links(count);
        WZDBObjectLinks list = list_of(links);
        ASSERT_EQ(links.size(), list.size());
        EXPECT_EQ(count == 0, list.empty());
        EXPECT_EQ(links, contents(list));
        for (int at = 0; at < count; ++at) {
            SCOPED_TRACE(at);
            // Each position is erased from a fresh copy, so every erase starts from the full
            // count.
            WZDBObjectLinks shorter = list;
            shorter.erase(shorter.begin() + at);
            std::vector<WZDBObjectLink> want = links;
            want.erase(want.begin() + at);
            EXPECT_EQ(want, contents(shorter));
            // The source of the copy is untouched.
            EXPECT_EQ(links, contents(list));
        }
        list.clear();
        EXPECT_TRUE(list.empty());
        // A cleared list must take links again; with no arguments the new one is an unset link.
        list.emplace_back();
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(WZDBObjectLink(-1, ""), list.back());
    }
}

TEST(WZDBObjectLinks, CopiesAndComparisonsAcrossEveryPairOfCounts)
{
    for (int from = 0; from <= 4; ++from)
        for (int to = 0; to <= 4; ++to) {
            SCOPED_TRACE(std::to_string(from) + " onto " + std::to_string(to));
            const WZDBObjectLinks source = list_of(made_links(from));
            WZDBObjectLinks target = list_of(made_links(to));
            // Equal counts mean equal links here, as made_links gives the same ones each time.
            EXPECT_EQ(from == to, source == target);
            target = source;
            EXPECT_EQ(made_links(from), contents(target));
            EXPECT_TRUE(source == target);
            const WZDBObjectLinks copied(target);
            EXPECT_EQ(made_links(from), contents(copied));
            const WZDBObjectLinks& same = target;
            // Assigning a list to itself must keep its links; clearing the target before copying
            // would lose them.
            target = same;
            EXPECT_EQ(made_links(from), contents(target));
            // An empty list has no last link, and from - 1 would be no valid index. The id -7 is
            // not among those made, so a difference also shows that target shares no links with
            // source.
            if (from > 0) {
                // Same count, one id apart.
                target[static_cast<size_t>(from - 1)].set_id(-7);
                EXPECT_TRUE(source != target);
            }
        }
}

TEST(WZDBObjectLinks, ALinkOfTheListAppendedToItselfWhileItGrows)
{
    for (int count = 1; count <= 5; ++count) {
        SCOPED_TRACE(count);
        WZDBObjectLinks list = list_of(made_links(count));
        // The argument refers into the list that is growing. At a count of 1 this append moves
        // past the link held in the list itself, so the value must survive the move.
        list.push_back(list[0]);
        // The last link is now the copy of the first, so a count of 2 ends as ids 100, 101, 100,
        // 100.
        list.push_back(list.back());
        std::vector<WZDBObjectLink> want = made_links(count);
        want.push_back(want[0]);
        want.push_back(want[0]);
        EXPECT_EQ(want, contents(list));
    }
}

TEST(WZDBObjectLinksOfAnObject, AddRemoveCopyRenumberAndTheRecordAtEveryCount)
{
    for (int count = 0; count <= 4; ++count) {
        SCOPED_TRACE(count);
        WZDBObject object;
        for (int i = 0; i < count; ++i)
            object.add_link(10 + i, i % 2 ? "next" : "prev");
        // A link already there is not added twice.
        if (count > 0)
            object.add_link(10, "prev");
        ASSERT_EQ(static_cast<size_t>(count), object.get_all_links().size());
        // Even positions are tagged "prev": of 3 links, those at 0 and 2, which is (3 + 1) / 2 =
        // 2.
        EXPECT_EQ(static_cast<size_t>((count + 1) / 2), object.get_links("prev").size());

        const WZDBObject copy(object);
        EXPECT_TRUE(copy == object);
        EXPECT_EQ(contents(object.get_all_links()), contents(copy.get_all_links()));

        const std::unique_ptr<WZDBObject> read = dbtest::record_round_trip(object);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(contents(object.get_all_links()), contents(read->get_all_links()));

        object.remap_ids([](int id) { return id + 1000; });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(1010 + i, object.get_all_links()[static_cast<size_t>(i)].get_id());
        // The copy keeps the old ids, so it differs from the renumbered object unless there were
        // no links to renumber.
        EXPECT_TRUE(copy != object || count == 0);

        // Every other link from the last one goes; the rest keep their order.
        std::vector<WZDBObjectLink> kept;
        // Of 4 links, those at 3 and 1 go and 1010 and 1012 stay; of 3, those at 2 and 0 go and
        // 1011 stays.
        for (int i = 0; i < count; ++i)
            if ((count - 1 - i) % 2 == 1)
                kept.emplace_back(1010 + i, i % 2 ? "next" : "prev");
        for (int i = count - 1; i >= 0; i -= 2)
            EXPECT_EQ(WZErrC_ok, object.remove_link(1010 + i, i % 2 ? "next" : "prev", true));
        EXPECT_EQ(kept, contents(object.get_all_links()));
    }
}
