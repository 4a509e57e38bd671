// The base keys of an object's record and the text form of links.
#include "LibCore/error/wzerrhandler.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "LibDate/date/wzduration.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include "LibDatabase/db/wzdatabase.h"
#include "LibObject/object/wzobjectcreate.h"
#include "tests/LibDatabase/dbjournalutil.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string block_of(const WZDBObject& object)
{
    std::string text;
    EXPECT_FALSE(iswzwarn(object.object_to_string(text, 0)));
    return text;
}

std::string date_text(const WZDate& date)
{
    std::ostringstream os;
    os << date;
    return os.str();
}

// A holder class that passes the usual base prefix.
struct Prefixed : WZDBObject
{
    int serialise(std::istream* in, std::ostream* out, const std::string&, int flags) override
    {
        return WZDBObject::serialise(in, out, "WZDBObject", flags);
    }
};

} // namespace

TEST(WZDBObjectRecord, FreshObjectWritesNoKey)
{
    WZDBObject object;
    EXPECT_EQ("{WZDBObject\n}\n", block_of(object));
}

TEST(WZDBObjectRecord, KeysAreWrittenInOrderAndReadBack)
{
    wztest::TestClock clock;
    WZDBObject parent;
    parent.set_id(2, WZDateUtils::now(), true);
    WZDBObject object;
    object.set_id(7, WZDateUtils::now(), true);
    object.set_id(8, WZDateUtils::now(), false);
    object.set_parent(&parent, "C", "M", nullptr);
    object.set_state(WZDBObject::E_Deleted);
    object.add_link(3, "next");
    object.add_link(4, "next");
    WZDBObject* child = new WZDBObject();
    child->set_id(11, WZDateUtils::now(), true);
    object.add_managed_child(child);
    clock.advance(5);
    object.mark_changed("here", true);

    const std::string created = date_text(object.get_create_time());
    const std::string modified = date_text(object.get_modify_time());
    const std::string expected = "{WZDBObject\n!I!8\n!S!D\n!P!2\n!C!C\n!M!M\n!L!next:3:\n!L!next:4:\n!CT!" + created
                                 + "\n!CI!7\n!MT!" + modified + "\n@MC\n{WZDBObject\n!I!11\n!CT!" + created
                                 + "\n}\n}\n";
    EXPECT_EQ(expected, block_of(object));

    WZDBObject back;
    ASSERT_EQ(WZErrC_ok, back.object_from_string(expected, 0));
    EXPECT_EQ(8, back.get_id());
    EXPECT_EQ(7, back.get_create_id());
    EXPECT_EQ(2, back.get_parent_id());
    EXPECT_EQ(WZDBObject::E_Deleted, back.get_obj_state());
    EXPECT_EQ(object.get_modify_time(), back.get_modify_time());
    EXPECT_TRUE(back.get_serialised());
    EXPECT_TRUE(back == object);
    EXPECT_EQ(expected, block_of(back));
    EXPECT_EQ(0, back.get_nserentries());
}

// A change made with copies names its maker ("MH"), the version it was
// made from ("MB") and, when its stamp is not the clock's, the clock
// ("MW"); they read back and are written again as they were. An older
// record names none: its maker is known only while it is as created. A
// version follows another when it names it as its base, or when one host
// made both, the other first; versions of unknown makers follow nothing.
TEST(WZDBObjectRecord, VersionMarksReadBackAndOrderVersions)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const auto at = [&](int seconds) { return date_text(created + WZDuration(seconds)); };
    const auto record = [&](const std::string& keys) {
        return "{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n" + keys + "}\n";
    };
    const auto read = [](const std::string& text) {
        std::unique_ptr<WZDBObject> object(new WZDBObject());
        EXPECT_EQ(object->object_from_string(text, 0), WZErrC_ok) << text;
        return object;
    };

    const std::string marked = record("!MT!" + at(70) + "\n!MB!" + at(0) + "\n!MH!beta\n!MW!" + at(60) + "\n");
    const std::unique_ptr<WZDBObject> beta = read(marked);
    EXPECT_EQ(beta->get_modify_host(), "beta");
    EXPECT_EQ(date_text(beta->get_base_time()), at(0));
    EXPECT_EQ(date_text(beta->get_made_at()), at(60));
    EXPECT_EQ(block_of(*beta), marked);

    const std::unique_ptr<WZDBObject> asCreated = read(record(""));
    EXPECT_EQ(asCreated->get_modify_host(), "alpha");
    const std::unique_ptr<WZDBObject> older = read(record("!MT!" + at(30) + "\n"));
    EXPECT_EQ(older->get_modify_host(), "");
    EXPECT_EQ(older->get_made_at(), older->get_modify_time());
    EXPECT_TRUE(older->get_base_time().is_blank());

    const std::unique_ptr<WZDBObject> betaAgain = read(record("!MT!" + at(90) + "\n!MB!" + at(0) + "\n!MH!beta\n"));
    const std::unique_ptr<WZDBObject> alphaApart = read(record("!MT!" + at(80) + "\n!MH!alpha\n"));
    const std::unique_ptr<WZDBObject> afterBeta = read(record("!MT!" + at(100) + "\n!MB!" + at(70) + "\n!MH!alpha\n"));
    const struct
    {
        const char* name;
        const WZDBObject& later;
        const WZDBObject& earlier;
        bool follows;
    } cases[] = {
        {"made from the version as created", *beta, *asCreated, true},
        {"made by the same host later", *betaAgain, *beta, true},
        {"made from the other version", *afterBeta, *beta, true},
        {"made apart from it", *alphaApart, *beta, false},
        {"made apart, the other way", *beta, *alphaApart, false},
        {"an unknown maker", *older, *asCreated, false},
        {"after a version of an unknown maker", *beta, *older, false},
        {"the earlier of one host's", *beta, *betaAgain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.later.follows(c.earlier), c.follows);
    }
}

// What a version includes, through the whole chain of versions between:
// a small history of one object (each version made by one host from the
// one it held) is written as the records its hosts would store (maker,
// base, stamp and, per host, the newest change of that host the version
// was made after), and every pair is compared. The model says a version
// follows another exactly when the other lies on its chain back to the
// creation; two versions neither of which lies on the other's chain are
// made apart.
TEST(WZDBObjectRecord, AVersionFollowsEveryVersionOnItsChainAndNoOther)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    struct Made
    {
        const char* name;
        const char* host;
        int from; // index of the version it was made from; -1: the creation
        long at;  // its stamp, seconds after the creation
    };
    // alpha's clock runs hours ahead: its stamps are larger than the others'.
    // A host's own versions lie on one chain (what it made later it made
    // after its earlier one).
    const std::vector<Made> history = {
        {"alpha 111", "alpha", -1, 18000}, {"alpha 200", "alpha", 0, 18300}, {"beta 201", "beta", 1, 18310},
        {"carol 202", "carol", 2, 18320},  {"dave 203", "dave", 3, 18330},   {"frank apart", "frank", 0, 18400},
        {"erin apart", "erin", -1, 10},
    };
    // The model: the chain back to the creation, and the newest change per
    // host on it, as a host records it when it makes the version.
    const auto chain = [&](int index) {
        std::vector<int> on;
        for (int i = history[index].from; i >= 0; i = history[i].from)
            on.push_back(i);
        return on;
    };
    const auto record = [&](int index) {
        std::map<std::string, long> newest{{"alpha", 0}}; // the creation, alpha's
        std::vector<int> own = chain(index);
        own.insert(own.begin(), index);
        for (auto it = own.rbegin(); it != own.rend(); ++it)
            newest[history[*it].host] = history[*it].at;
        std::string included;
        for (const auto& entry : newest)
            included += (included.empty() ? "" : ",") + entry.first + ":" + std::to_string(entry.second * 1000000L);
        const Made& made = history[index];
        const WZDate base = made.from < 0 ? created : created + WZDuration(history[made.from].at);
        return "{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n!MT!"
               + date_text(created + WZDuration(made.at)) + "\n!MB!" + date_text(base) + "\n!MH!" + made.host + "\n!MV!"
               + included + "\n}\n";
    };
    std::vector<std::unique_ptr<WZDBObject>> versions;
    for (size_t i = 0; i < history.size(); ++i) {
        versions.emplace_back(new WZDBObject());
        ASSERT_EQ(versions.back()->object_from_string(record(static_cast<int>(i)), 0), WZErrC_ok);
        ASSERT_FALSE(versions.back()->get_included().empty()) << history[i].name;
        EXPECT_EQ(block_of(*versions.back()), record(static_cast<int>(i))) << "written again as read";
    }
    WZDBObject asCreated;
    ASSERT_EQ(asCreated.object_from_string("{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n}\n", 0),
              WZErrC_ok);
    for (size_t a = 0; a < history.size(); ++a) {
        const std::vector<int> behind = chain(static_cast<int>(a));
        EXPECT_TRUE(versions[a]->follows(asCreated)) << history[a].name << " includes the creation";
        EXPECT_FALSE(asCreated.follows(*versions[a])) << history[a].name;
        for (size_t b = 0; b < history.size(); ++b) {
            const bool includes = std::find(behind.begin(), behind.end(), static_cast<int>(b)) != behind.end();
            EXPECT_EQ(versions[a]->follows(*versions[b]), includes)
                << history[a].name << (includes ? " includes " : " does not include ") << history[b].name;
        }
    }
}

// The included changes are tied to the stamp they were written with, and a
// clock or base that cannot be read is no mark: the version is then known
// by its stamp alone (no maker, made when stamped). Included changes that
// name a host twice, or no number, or far more hosts than a version names,
// count for nothing (the maker and base still order the version).
TEST(WZDBObjectRecord, MarksNotTiedToTheStampOrUnreadableAreNoMarks)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const auto at = [&](int seconds) { return date_text(created + WZDuration(seconds)); };
    const auto micros = [](int seconds) { return std::to_string(seconds * 1000000L); };
    std::string many;
    for (int i = 0; i <= WZDBVersion::C_MaxIncludedHosts; ++i)
        many += "h" + std::to_string(i) + ":1,";
    const struct
    {
        const char* name;
        std::string keys;
        const char* maker; // "": none known
        size_t included;
    } cases[] = {
        {"tied", "!MT!" + at(70) + "\n!MH!beta\n!MV!alpha:0,beta:" + micros(70) + "\n", "beta", 2},
        {"a host name with a comma", "!MT!" + at(70) + "\n!MH!pc,home\n!MV!alpha:0,pc%2Chome:" + micros(70) + "\n",
         "pc,home", 2},
        {"kept by an older program on its own change",
         "!MT!" + at(90) + "\n!MB!" + at(70) + "\n!MH!carol\n!MV!alpha:0,beta:" + micros(70) + "\n", "carol", 0},
        {"its maker's change is another stamp", "!MT!" + at(90) + "\n!MH!beta\n!MV!alpha:0,beta:" + micros(70) + "\n",
         "beta", 0},
        {"an unreadable clock", "!MT!" + at(70) + "\n!MH!beta\n!MW!not-a-date\n", "", 0},
        {"an unreadable base", "!MT!" + at(70) + "\n!MB!not-a-date\n!MH!beta\n", "", 0},
        {"included without numbers", "!MT!" + at(70) + "\n!MH!beta\n!MV!alpha:,beta\n", "beta", 0},
        {"a host named twice", "!MT!" + at(70) + "\n!MH!beta\n!MV!beta:1,beta:" + micros(70) + "\n", "beta", 0},
        {"more hosts than a version names", "!MT!" + at(70) + "\n!MH!beta\n!MV!" + many + "beta:" + micros(70) + "\n",
         "beta", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDBObject object;
        ASSERT_EQ(object.object_from_string(
                      "{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n" + c.keys + "}\n", 0),
                  WZErrC_ok);
        EXPECT_EQ(object.get_modify_host(), c.maker);
        EXPECT_EQ(object.get_included().size(), c.included);
        if (c.maker[0] == '\0') {
            EXPECT_EQ(object.get_made_at(), object.get_modify_time());
            EXPECT_EQ(block_of(object).find("!M"), block_of(object).find("!MT!")) << "no mark written again";
        }
        if (c.included == 0)
            EXPECT_EQ(block_of(object).find("!MV!"), std::string::npos);
    }
}

namespace {

// An object alpha made at `created`, with the version keys given.
std::unique_ptr<WZDBObject> read_created_by_alpha(const WZDate& created, const std::string& keys)
{
    std::unique_ptr<WZDBObject> object(new WZDBObject());
    EXPECT_EQ(
        object->object_from_string("{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n" + keys + "}\n", 0),
        WZErrC_ok);
    return object;
}

} // namespace

// On a host, a version that names the host as the maker of a change later
// than the newest the host made (the version it holds, its own) names a
// change the host never made.
TEST(WZDBObjectRecord, AVersionNamingAChangeTheHostNeverMadeIsTold)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const auto at = [&](int seconds) { return date_text(created + WZDuration(seconds)); };
    const auto read = [&](const std::string& keys) { return read_created_by_alpha(created, keys); };
    const auto ownAt60 = read("!MT!" + at(60) + "\n!MH!alpha\n!MV!alpha:60000000\n");
    const auto betasAt50 = read("!MT!" + at(50) + "\n!MH!beta\n!MV!alpha:0,beta:50000000\n");
    const struct
    {
        const char* name;
        std::string keys;
        const WZDBObject& held;
        bool unmade;
    } cases[] = {
        {"its name on a later stamp", "!MT!" + at(90) + "\n!MH!alpha\n", *ownAt60, true},
        {"its name on an earlier stamp", "!MT!" + at(30) + "\n!MH!alpha\n", *ownAt60, false},
        {"its name on the stamp it holds", "!MT!" + at(60) + "\n!MH!alpha\n!MV!alpha:60000000\n", *ownAt60, false},
        {"a later change of its included", "!MT!" + at(90) + "\n!MH!beta\n!MV!alpha:80000000,beta:90000000\n", *ownAt60,
         true},
        {"its own change included", "!MT!" + at(90) + "\n!MH!beta\n!MV!alpha:60000000,beta:90000000\n", *ownAt60,
         false},
        {"while the host holds another's version", "!MT!" + at(90) + "\n!MH!alpha\n", *betasAt50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.keys)->names_unmade_change(c.held, "alpha"), c.unmade);
    }
}

// A version's place in the one order is kept after its included changes
// (";<at>.<count>.<installation>", where an older program fails to read
// them and takes the version as one without): read back as written; one
// that cannot be read, or that is not tied to the version's stamp, is no
// place. Versions are ordered by the place, then by the maker's clock, its
// installation and its name (no place is past its version's stamp, and one
// of count 0 is never past the maker's clock: one counted on may be).
TEST(WZDBObjectRecord, APlaceInTheOrderIsReadAsWrittenAndOrdersVersions)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const auto at = [&](int seconds) { return date_text(created + WZDuration(seconds)); };
    const auto read = [&](const std::string& keys) { return read_created_by_alpha(created, keys); };
    const auto made = [&](const char* host, int stamp, const std::string& place, int clock = 0) {
        return "!MT!" + at(stamp) + "\n!MH!" + host + (clock != 0 ? "\n!MW!" + at(clock) : std::string())
               + "\n!MV!alpha:0," + host + ":" + std::to_string(stamp * 1000000L) + place + "\n";
    };
    const struct
    {
        const char* name;
        std::string keys;
        bool placed;
        size_t included;
    } reads[] = {
        {"tied, with a place", made("beta", 70, ";70000000.0.abcd1234"), true, 2},
        {"tied, without a place (an older program's)", made("beta", 70, ""), false, 2},
        {"a place that cannot be read", made("beta", 70, ";x.0.abcd1234"), false, 0},
        {"a place naming no installation", made("beta", 70, ";70000000.0."), false, 0},
        {"a place with a count below 0", made("beta", 70, ";70000000.-1.abcd1234"), false, 0},
        {"not tied to the stamp (kept by an older program)",
         "!MT!" + at(90) + "\n!MH!beta\n!MV!alpha:0,beta:70000000;70000000.0.abcd1234\n", false, 0},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.name);
        const auto object = read(c.keys);
        EXPECT_EQ(object->has_order(), c.placed);
        EXPECT_EQ(object->get_included().size(), c.included);
        const std::string block = block_of(*object);
        EXPECT_EQ(block.find(";70000000.0.abcd1234") != std::string::npos, c.placed) << block;
    }
    const struct
    {
        const char* name;
        std::string later;
        std::string earlier;
    } orders[] = {
        {"a later place, whatever the stamps", made("beta", 85, ";80000000.1.b"), made("carol", 90, ";70000000.9.c")},
        {"the same place, counted on", made("beta", 80, ";70000000.1.b"), made("carol", 90, ";70000000.0.c")},
        {"the same place and count, the later clock", made("beta", 80, ";70000000.1.b", 75),
         made("carol", 90, ";70000000.1.c", 74)},
        {"all that the same, the installation", made("beta", 80, ";70000000.1.b", 75),
         made("carol", 80, ";70000000.1.a", 75)},
        {"one installation, the maker's name", made("carol", 80, ";70000000.1.a", 75),
         made("beta", 80, ";70000000.1.a", 75)},
    };
    for (const auto& c : orders) {
        SCOPED_TRACE(c.name);
        const auto later = read(c.later);
        const auto earlier = read(c.earlier);
        ASSERT_TRUE(later->has_order() && earlier->has_order());
        EXPECT_GT(later->compare_order(*earlier), 0);
        EXPECT_LT(earlier->compare_order(*later), 0);
        EXPECT_EQ(later->compare_order(*read(c.later)), 0);
    }
}

// The included changes are kept unread at a load, a short text in place
// and a longer one in a string: either way, read or not, copied before or
// after, an object gives back the text as written and the changes it names
// (worked out here from the hosts the text was made of).
TEST(WZDBObjectRecord, IncludedChangesKeptUnreadReadTheSameAtEveryLength)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const std::string stamp = date_text(created + WZDuration(70));
    const std::string place = ";70000000.0.abcd1234";
    // alpha's creation, beta's change (the stamp), and one host more whose
    // name brings the text to the length asked for.
    const auto text_of = [&](size_t length, std::vector<std::pair<std::string, long long>>& included) {
        const std::string start = "alpha:0,beta:70000000,";
        const size_t fixed = start.size() + std::string(":5").size() + place.size();
        const std::string third = "c" + std::string(length > fixed + 1 ? length - fixed - 1 : 0, 'x');
        included = {{"alpha", 0}, {"beta", 70000000}, {third, 5}};
        return start + third + ":5" + place;
    };
    for (const size_t length : {45u, 55u, 56u, 57u, 64u, 300u}) {
        SCOPED_TRACE(length);
        std::vector<std::pair<std::string, long long>> expected;
        const std::string mv = text_of(length, expected);
        ASSERT_EQ(mv.size(), length);
        std::sort(expected.begin(), expected.end());
        const std::string keys = "!MT!" + stamp + "\n!MH!beta\n!MV!" + mv + "\n";
        const std::string written = "{WZDBObject\n!I!8\n!CT!" + date_text(created) + "\n!CH!alpha\n" + keys + "}\n";
        const std::unique_ptr<WZDBObject> unread = read_created_by_alpha(created, keys);
        const WZDBObject copiedUnread(*unread);
        const std::unique_ptr<WZDBObject> read = read_created_by_alpha(created, keys);
        auto included = read->get_included();
        std::sort(included.begin(), included.end());
        EXPECT_EQ(included, expected);
        const WZDBObject copiedRead(*read);
        const WZDBObject* const objects[] = {unread.get(), &copiedUnread, read.get(), &copiedRead};
        for (const WZDBObject* object : objects) {
            EXPECT_EQ(block_of(*object), written);
            EXPECT_TRUE(object->has_order());
            auto again = object->get_included();
            std::sort(again.begin(), again.end());
            EXPECT_EQ(again, expected);
        }
    }
}

// The versions of marked records read in a load are carved from blocks of
// many. Objects read on a thread that has ended, over several blocks, each
// keep the marks of their own record, whether copied, or ended before or
// after their copies and neighbours, on another thread or on this one; the
// address checker sees each version end once, none used after its end and
// no block left behind.
TEST(WZDBObjectRecord, LoadedVersionsLiveAndEndWithTheirObjects)
{
    const WZDate created = WZDate(2026, 340, 36000, 0, WZDate::C_GMT);
    const int count = 300;
    const auto maker = [](int i) { return "host" + std::to_string(i % 7); };
    const auto stamp = [](int i) { return (70LL + i) * 1000000; };
    std::vector<std::unique_ptr<WZDBObject>> objects(count);
    std::thread reader([&] {
        for (int i = 0; i < count; ++i)
            objects[i] = read_created_by_alpha(created, "!MT!" + date_text(created + WZDuration(70L + i)) + "\n!MH!"
                                                            + maker(i) + "\n!MV!alpha:0," + maker(i) + ":"
                                                            + std::to_string(stamp(i)) + "\n");
    });
    reader.join();
    const auto expect_marks = [&](const WZDBObject& object, int i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(object.get_modify_host(), maker(i));
        auto included = object.get_included();
        std::sort(included.begin(), included.end());
        std::vector<std::pair<std::string, long long>> expected = {{"alpha", 0}, {maker(i), stamp(i)}};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(included, expected);
    };
    std::vector<std::pair<int, std::unique_ptr<WZDBObject>>> copies;
    for (int i = 0; i < count; i += 3)
        copies.emplace_back(i, std::unique_ptr<WZDBObject>(new WZDBObject(*objects[i])));
    // Every other object ends on another thread, in an order of its own.
    std::vector<std::unique_ptr<WZDBObject>> ending;
    for (int i = count - 1; i >= 0; i -= 2)
        ending.push_back(std::move(objects[i]));
    std::thread ender([&] { ending.clear(); });
    ender.join();
    for (int i = 0; i < count; ++i)
        if (objects[i])
            expect_marks(*objects[i], i);
    objects.clear();
    for (const auto& copy : copies)
        expect_marks(*copy.second, copy.first);
}

TEST(WZDBObjectRecord, ReadingCases)
{
    struct Case
    {
        const char* name;
        std::string record;
        int id;
        int parent;
        char state;
        int kept;
    };
    const Case cases[] = {
        {"empty record resets to defaults", "{WZDBObject\n}\n", -1, -1, 'N', 0},
        {"bare id found under a prefix", "{WZDBObject\n!I!5\n}\n", 5, -1, 'N', 0},
        {"own parent id is dropped", "{WZDBObject\n!WZDBObject+I!5\n!WZDBObject+P!5\n}\n", 5, -1, 'N', 0},
        {"unknown state reads as normal", "{WZDBObject\n!WZDBObject+S!X\n}\n", -1, -1, 'N', 0},
        {"old flag E is consumed", "{WZDBObject\n!WZDBObject+E!1\n}\n", -1, -1, 'N', 0},
        {"states E and L are kept", "{WZDBObject\n!WZDBObject+S!L\n}\n", -1, -1, 'L', 0},
        {"unknown keys stay with the object", "{WZDBObject\n!Other!1\n!WZDBObject+Q!a=b\n}\n", -1, -1, 'N', 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefixed object;
        object.set_id(99, WZDate(), true);
        ASSERT_EQ(WZErrC_ok, object.object_from_string(c.record, 0));
        EXPECT_EQ(c.id, object.get_id());
        EXPECT_EQ(c.parent, object.get_parent_id());
        EXPECT_EQ(c.state, object.get_obj_state());
        EXPECT_EQ(c.kept, object.get_nserentries());
        EXPECT_EQ(object.get_create_time(), object.get_modify_time());
        EXPECT_TRUE(object.get_trigger_update_vars());
    }
}

// The base fields are taken from wherever they stand among the record's
// lines; what is not taken (another prefix's fields, a repeat, unknown
// lines) stays in its order and is written after the fields.
TEST(WZDBObjectRecord, FieldsAreTakenAndTheRestKeepsItsOrder)
{
    struct Case
    {
        const char* name;
        std::string record;
        std::string written;
    };
    const Case cases[] = {
        {"fields among unknown lines, one repeated",
         "{WZDBObject\n!Other+I!4\n!WZDBObject+C!b\n!Future!1\n!WZDBObject+L!x:1:\n!WZDBObject+C!c\n"
         "!WZDBObject+I!5\n!WZDBObject+L!y:2:\n}\n",
         "{WZDBObject\n!WZDBObject+I!5\n!WZDBObject+C!b\n!WZDBObject+L!x:1:\n!WZDBObject+L!y:2:\n!Other+I!4\n"
         "!Future!1\n!WZDBObject+C!c\n}\n"},
        {"the id of the first other prefix when the own one is missing",
         "{WZDBObject\n!Future!1\n!A+I!4\n!WZDBObject+P!2\n!B+I!6\n}\n",
         "{WZDBObject\n!WZDBObject+I!4\n!WZDBObject+P!2\n!Future!1\n!B+I!6\n}\n"},
        {"keys of three letters and of another prefix are not fields",
         "{WZDBObject\n!WZDBObject+CTX!1\n!WZDBObjecX+C!a\n!WZDBObject+M!m\n!WZDBObject!z\n}\n",
         "{WZDBObject\n!WZDBObject+M!m\n!WZDBObject+CTX!1\n!WZDBObjecX+C!a\n!WZDBObject!z\n}\n"},
        {"an escaped link tag and a link without an id",
         "{WZDBObject\n!WZDBObject+L!a\\\\\\\\b:3:\n!WZDBObject+L!only\n}\n",
         "{WZDBObject\n!WZDBObject+L!a\\\\\\\\b:3:\n!WZDBObject+L!only:-1:\n}\n"},
        {"raw lines, an escaped one, an empty one and an unknown member block keep their places",
         "{WZDBObject\nplain\n!WZDBObject+I!5\n\\!raw\n\n@Unknown\n{WZDBObject\n!I!1\n}\n!WZDBObject+C!b\n!\n}\n",
         "{WZDBObject\n!WZDBObject+I!5\n!WZDBObject+C!b\nplain\n\\!raw\n\n@Unknown\n{WZDBObject\n!I!1\n}\n\\!\n}\n"},
        {"escaped values, taken and kept",
         "{WZDBObject\n!Future!a\\\\b\n!WZDBObject+C!x\\\\y\n!WZDBObject+M!m\\nn\n!Later!\n}\n",
         "{WZDBObject\n!WZDBObject+C!x\\\\y\n!WZDBObject+M!m\\nn\n!Future!a\\\\b\n!Later!\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefixed object;
        ASSERT_EQ(WZErrC_ok, object.object_from_string(c.record, 0));
        EXPECT_EQ(c.written, block_of(object));
        Prefixed again;
        ASSERT_EQ(WZErrC_ok, again.object_from_string(c.written, 0));
        EXPECT_EQ(c.written, block_of(again));
    }
}

// Every key of one or two bytes, under the prefix and without one, is taken
// exactly when it is one of the record's own keys (the list below), and
// every other stays with the object: letters on both sides of the capitals,
// small letters, digits, the prefix separator and a byte above ASCII, alone
// and in every pair.
TEST(WZDBObjectRecord, EveryShortKeyIsTakenExactlyWhenItIsARecordKey)
{
    const std::set<std::string> own = {"I",  "S",  "E",  "P",  "C",  "M",  "O",  "L", "V",
                                       "CT", "CI", "CH", "MT", "MB", "MH", "MW", "MV"};
    const std::string bytes = "@ABCEHILMOPSTVWZ[ai0+\xC1";
    std::vector<std::string> keys;
    for (const char a : bytes) {
        keys.emplace_back(1, a);
        for (const char b : bytes)
            keys.push_back(std::string(1, a) + b);
    }
    for (const bool prefixed : {true, false}) {
        for (const std::string& key : keys) {
            const std::string tag = prefixed ? "WZDBObject+" + key : key;
            SCOPED_TRACE(tag);
            const std::string value = key == "V" ? "n#1 v" : "1";
            std::unique_ptr<WZDBObject> object(prefixed ? new Prefixed() : new WZDBObject());
            ASSERT_EQ(WZErrC_ok, object->object_from_string("{WZDBObject\n!" + tag + "!" + value + "\n}\n", 0));
            // A bare "I" under another prefix is the id too.
            const bool taken = own.count(key) != 0 || (key.size() == 2 && key == "+I");
            EXPECT_EQ(object->get_nserentries(), taken ? 0 : 1);
        }
    }
}

// A field is taken only under the prefix it is read with, whatever the
// prefix's length: for prefixes shorter than a word, of one or two words
// and longer, a tag with any one byte of the prefix changed stays with the
// object, and the tag under the prefix itself is taken.
TEST(WZDBObjectRecord, FieldsAreTakenUnderTheirPrefixAtEveryLength)
{
    struct PrefixedBy : WZDBObject
    {
        std::string prefix;
        int serialise(std::istream* in, std::ostream* out, const std::string&, int flags) override
        {
            return WZDBObject::serialise(in, out, prefix, flags);
        }
    };
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWX";
    for (const size_t length : {1u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 24u}) {
        const std::string prefix = letters.substr(0, length);
        std::vector<std::string> tags = {prefix};
        for (size_t at = 0; at < length; ++at) {
            tags.push_back(prefix);
            tags.back()[at] = 'a';
        }
        for (const std::string& tagPrefix : tags) {
            SCOPED_TRACE(prefix + " / " + tagPrefix);
            PrefixedBy object;
            object.prefix = prefix;
            ASSERT_EQ(WZErrC_ok, object.object_from_string("{WZDBObject\n!" + tagPrefix + "+P!3\n}\n", 0));
            const bool taken = tagPrefix == prefix;
            EXPECT_EQ(object.get_parent_id(), taken ? 3 : -1);
            EXPECT_EQ(object.get_nserentries(), taken ? 0 : 1);
        }
    }
}

// A record's numbers read as every stored number is read, however they are
// written: ids of every width up to and past nine digits and the int's
// range (held at its limit), signs, blanks around it, the digits a text
// starts with, no digits (0) and nothing at all (-1, no number).
TEST(WZDBObjectRecord, NumbersReadAsTheGeneralReaderReadsThem)
{
    const struct
    {
        std::string text;
        int number;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"05", 5},
        {"123456789", 123456789},
        {"999999999", 999999999},
        {"1000000000", 1000000000},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999", 2147483647},
        {"-5", -5},
        {"-0", 0},
        {"+5", 5},
        {" 5", 5},
        {"5 ", 5},
        {"1a", 1},
        {"a", 0},
        {"-", 0},
        {"12345678\xB9", 12345678},
        {"4.5", 4},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        Prefixed object;
        ASSERT_EQ(WZErrC_ok, object.object_from_string("{WZDBObject\n!WZDBObject+CI!" + c.text + "\n}\n", 0));
        EXPECT_EQ(object.get_create_id(), c.number);
    }
}

// A record read over an object gives the object that record, whatever
// variables and scripts it held: each of a record with none, with a
// variable and with a script, read over an object as each of them left it
// (and over a fresh one), writes back as itself.
TEST(WZDBObjectRecord, ARecordReadOverAnObjectBringsItsOwnVariablesAndScripts)
{
    Prefixed plain;
    plain.set_id(4, WZDate(), true);
    Prefixed withVariable(plain);
    withVariable.add_var(new WZVariable("n", "v", true));
    Prefixed withScript(plain);
    withScript.add_script(new WZDBScript("s", "return 1;"));
    const std::string records[] = {block_of(plain), block_of(withVariable), block_of(withScript)};
    ASSERT_NE(records[1], records[0]);
    ASSERT_NE(records[2], records[0]);
    for (const std::string& before : {std::string(), records[0], records[1], records[2]}) {
        for (const std::string& record : records) {
            SCOPED_TRACE(before + " then " + record);
            Prefixed object;
            if (!before.empty())
                ASSERT_EQ(WZErrC_ok, object.object_from_string(before, 0));
            ASSERT_EQ(WZErrC_ok, object.object_from_string(record, 0));
            EXPECT_EQ(block_of(object), record);
            EXPECT_EQ(object.get_nvars(false), record == records[1] ? 1 : 0);
            EXPECT_EQ(object.get_nscripts(), record == records[2] ? 1 : 0);
        }
    }
}

// A record of more links than a short list holds, its id under another
// prefix before them: every link is taken in order, the id too, and what is
// not taken keeps its order.
TEST(WZDBObjectRecord, ManyLinksAndAnIdBeforeThemAreAllTaken)
{
    std::string record = "{WZDBObject\n!Other+I!7\n!Kept!a\n";
    std::string links;
    for (int i = 0; i < 70; ++i) {
        const std::string line = "!WZDBObject+L!t" + std::to_string(i) + ":" + std::to_string(100 + i) + ":\n";
        record += line;
        links += line;
        if (i == 40)
            record += "!Kept!b\n";
    }
    record += "}\n";
    Prefixed object;
    ASSERT_EQ(WZErrC_ok, object.object_from_string(record, 0));
    EXPECT_EQ(object.get_id(), 7);
    EXPECT_EQ(object.get_all_links().size(), 70u);
    EXPECT_EQ(block_of(object), "{WZDBObject\n!WZDBObject+I!7\n" + links + "!Kept!a\n!Kept!b\n}\n");
}

TEST(WZDBObjectRecord, ModifyLocationIsForgottenAfterADay)
{
    wztest::TestClock clock;
    WZDBObject object;
    object.mark_changed("there", true);
    std::string text = block_of(object);
    EXPECT_EQ("there", object.get_modify_loc());
    clock.advance(86401);
    text = block_of(object);
    EXPECT_EQ("", object.get_modify_loc());
}

TEST(WZDBObjectRecord, LinkTextForms)
{
    struct Case
    {
        std::string text;
        std::string tag;
        int id;
    };
    const Case cases[] = {
        {"next:12:", "next", 12}, {"next:", "next", -1},  {"next:12", "next", 12},
        {"plain", "plain", -1},   {"next:x:", "next", 0}, {":5:", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream is(c.text);
        WZDBObjectLink link;
        is >> link;
        EXPECT_EQ(c.tag, link.get_tag());
        EXPECT_EQ(c.id, link.get_id());
    }
    std::ostringstream os;
    os << WZDBObjectLink(12, "next");
    EXPECT_EQ("next:12:", os.str());
}

TEST(WZDBObjectRecord, LinkOperations)
{
    WZDBObject object;
    object.add_link(1, "a");
    object.add_link(1, "a");
    object.add_link(2, "a");
    object.add_link(1, "b");
    EXPECT_EQ(3u, object.get_all_links().size());
    EXPECT_EQ(2u, object.get_links("a").size());
    EXPECT_TRUE(object.get_links("zz").empty());
    EXPECT_EQ(WZErrC_ok, object.remove_link(1, "a", true));
    EXPECT_EQ(2u, object.get_all_links().size());
    EXPECT_EQ(WZErrC_ok, object.remove_link(1, "a", false));
    const int warned = object.remove_link(1, "a", true);
    EXPECT_TRUE(iswzwarn(warned));
    EXPECT_FALSE(iswzerr(warned));
    EXPECT_EQ("Could not find ID 1", dbtest::take_error_text());
}

TEST(WZDBObjectRecord, DeeplyNestedManagedChildrenAreRefused)
{
    std::string text;
    const int depth = 200;
    for (int i = 0; i < depth; ++i)
        text += "{WZDBObject\n@MC\n";
    text += "{WZDBObject\n}\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    WZDBObject object;
    EXPECT_THROW((void)object.object_from_string(text, 0), WZErrDetails);
    get_wzerror()->clear_all();
}

namespace {

// A record that raises an error at error severity while it is read or added,
// and whose record a handler has already taken (shown and cleared) by the
// time the error record travels up.
class Grabbed : public WZDBObject
{
public:
    Grabbed() { register_wzobject(); }
    Grabbed(const Grabbed& other)
        : WZDBObject(other)
    {
        register_wzobject();
    }
    int serialise(std::istream* in, std::ostream* out, const std::string&, int flags) override
    {
        if (in)
            raise_taken();
        return WZDBObject::serialise(in, out, "WZDBObject", flags);
    }
    const std::string& get_container_tag() const override
    {
        static const std::string tag = "K";
        return tag;
    }
    int on_add() override
    {
        raise_taken();
        return WZErrC_ok;
    }
    void register_wzobject() override { register_objectname("TestGrabbed", &Grabbed::create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        return wzobject_create<Grabbed>(out, source, "TestGrabbed");
    }

private:
    static void raise_taken()
    {
        try {
            wzerror(WZErrC_InvalidValue, "here", "Grabbed");
        } catch (WZErrDetails&) {
        }
        const WZErrDetails record(*get_wzerror()->error_details());
        get_wzerror()->clear_all();
        throw record;
    }
};

WZObjectPreReg s_grabbed("TestGrabbed", &Grabbed::create_wzobject);

} // namespace

// The error travels up as the record that was caught, with the locations of
// the steps it passed, instead of reading a pending record that is gone.
TEST(WZDBObjectRecord, ErrorWhoseRecordAHandlerTookTravelsUpAsCaught)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        const char* where; // the step that caught the error first
        std::function<void()> step;
    } cases[] = {
        {"managed child read", "wzdbobject.cpp",
         [] {
             WZDBObject object;
             // It throws; what is thrown is looked at.
             (void)object.object_from_string("{WZDBObject\n!I!3\n@MC\n{TestGrabbed\n}\n}\n", 0);
         }},
        {"managed child added", "wzdatabase.cpp",
         [] {
             dbtest::TopContainer top;
             WZDatabase db("T");
             db.add_container(top.top);
             ASSERT_EQ(WZErrC_ok, db.load("", false, false, "", false, false, false, false));
             dbtest::Box* parent = new dbtest::Box();
             parent->add_managed_child(new Grabbed());
             db.add_object(parent, nullptr, "", "", -1, "", -1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool thrown = false;
        try {
            c.step();
        } catch (WZErrDetails& caught) {
            thrown = true;
            EXPECT_NE(caught.get_location().find(c.where), std::string::npos) << caught.get_location();
        }
        EXPECT_TRUE(thrown);
        get_wzerror()->clear_all();
    }
}

namespace {

// A stream whose buffer refuses the one field line holding a key, as a full
// disk refuses a write; the lines before and after it go through.
class RefusingBuf : public std::stringbuf
{
public:
    explicit RefusingBuf(std::string refused)
        : m_refused(std::move(refused))
    {
    }

protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        if (std::string(text, static_cast<size_t>(size)).find(m_refused) != std::string::npos)
            return 0;
        return std::stringbuf::xsputn(text, size);
    }

private:
    std::string m_refused;
};

// A handler that takes an error record once it has passed through the
// object's writer, as a handler that shows and forgets errors does.
class TakerAtWriter : public WZErrHandler
{
public:
    TakerAtWriter()
        : WZErrHandler(false, true, false, false)
    {
    }
    int handle(WZErrDetails& record) override
    {
        if (record.get_location().find("wzdbobject.cpp") == std::string::npos)
            return record.get_value();
        ++m_taken;
        return WZErrC_okHandled;
    }
    int m_taken = 0;
};

} // namespace

// A field write that fails is reported as the object's failure, wherever it
// is among the fields, and also when a handler takes the record on the way:
// the failure must never read as success.
TEST(WZDBObjectRecord, FailedFieldWriteIsReportedEvenWhenAHandlerTakesTheRecord)
{
    wztest::TestClock clock;
    WZDBObject object;
    object.set_id(7, WZDateUtils::now(), true);
    object.set_id(8, WZDateUtils::now(), false);
    object.add_link(3, "next");
    clock.advance(5);
    object.mark_changed("here", true);

    get_wzerror()->set_action(WZErrActionReturn, WZErrSeverityError);
    for (const char* refused : {"!I!", "!L!", "!MT!"}) {
        for (const bool withTaker : {false, true}) {
            SCOPED_TRACE(std::string(refused) + (withTaker ? " with a handler taking the record" : ""));
            get_wzerror()->clear_all();
            TakerAtWriter taker;
            if (withTaker)
                get_wzerror()->add_handler(&taker);
            RefusingBuf buffer(refused);
            std::ostream out(&buffer);
            const int value = object.serialise(nullptr, &out, "", 0);
            get_wzerror()->remove_handler(&taker);
            EXPECT_TRUE(iswzwarn(value)) << value;
            EXPECT_EQ(WZErrDetails::compute_combination(WZErrC_FileWrite, WZErrSeverityError), value);
            EXPECT_EQ(withTaker ? 1 : 0, taker.m_taken);
        }
    }
    get_wzerror()->clear_all();
    get_wzerror()->set_action(WZErrActionThrow, WZErrSeverityError);
}
