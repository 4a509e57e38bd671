// A document's patterns: a query's Regex conditions, the search bar's text
// and WZSearchDB's wildcard, compiled and matched in the script worker.
//   WZQueryPatterns      - patterns that held the program for minutes are
//                          read without a compile and end within the
//                          query's limit, its program's memory small;
//                          ordinary queries over 10 000 values are
//                          answered; each pattern is matched once against
//                          the distinct values the join may meet
//   WZQueryPatternsFuzz  - generated patterns (nested quantifiers, unclosed
//                          counts, lookaheads, classes, back-references)
//                          each end within the limit, answered, refused or
//                          stopped
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzquerycondregex.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzsearchfieldqt.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/shortlimits.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using dbtest::HandingsOver;

namespace {

// Holds the objects of the test types.
class Holder : public WZDBObject
{
public:
    Holder()
    {
        add_container(m_a);
        add_container(m_b);
        add_container(m_exercise);
    }
    WZDBContainer<WZDBObject> m_a{"a"};
    WZDBContainer<WZDBObject> m_b{"b"};
    WZDBContainer<WZDBObject> m_exercise{"exercise"};
};

// A document in memory with the holder of the test types.
struct Document
{
    Document()
    {
        EXPECT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        holder = new Holder;
        EXPECT_EQ(db.add_object(holder, nullptr, "", "", -1, "", -1), WZErrC_ok);
    }
    ~Document() { get_wzerror()->clear_all(); }
    WZDBObject* add(const std::string& type, const std::vector<std::pair<std::string, std::string>>& values)
    {
        auto* object = new WZDBObject;
        EXPECT_EQ(db.add_object(object, holder, type, "", -1, "", -1), WZErrC_ok);
        for (const auto& [tag, value] : values)
            object->add_var(new WZVariable(tag, value));
        return object;
    }
    WZDatabase db{"T"};
    Holder* holder = nullptr;
};

// Runs the query text on the document: the run's value and warning text.
std::pair<int, std::string> run(const WZDatabase& db, const std::string& text, WZQueryResult& result)
{
    WZQuery query;
    query.set_name("Q");
    query.set_text(text);
    EXPECT_EQ(query.parse(false, nullptr), WZErrC_ok);
    return dbtest::outcome([&] { return query.execute(db, result); });
}

std::vector<int> first_ids(const WZQueryResult& result)
{
    std::vector<int> ids;
    for (int r = 0; r < result.get_nids(); ++r)
        ids.push_back(result.get_id_no(r)->get_id_no(0).m_id);
    return ids;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool holds_ann(const std::string& text)
{
    return lower(text).find("ann") != std::string::npos;
}

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// The processor time of the program (all its threads), and of the script
// worker while it lives, in milliseconds.
long long program_ms()
{
    return WZProcessInfo::cpu_ms(WZProcessInfo::C_Self);
}

long long worker_ms()
{
    return WZProcessInfo::cpu_ms(WZScriptWorker::worker_pid());
}

// The processor time of every script worker seen by the program's looks
// (each exchange's first look and one every 10 ms), by process: what the
// runs since the recorder was made took of the workers, also of one ended
// at its limit, within one look.
class WorkerTimeSeen
{
public:
    WorkerTimeSeen()
        : m_previous(WZScriptWorker::set_usage_source(&usage))
    {
        s_seen.clear();
    }
    ~WorkerTimeSeen() { WZScriptWorker::set_usage_source(m_previous); }
    WorkerTimeSeen(const WorkerTimeSeen&) = delete;
    WorkerTimeSeen& operator=(const WorkerTimeSeen&) = delete;
    // The time seen since the last call.
    static long long take()
    {
        long long sum = 0;
        for (auto& [pid, seen] : s_seen) {
            sum += seen.last - seen.first;
            seen.first = seen.last;
        }
        return sum;
    }

private:
    struct Seen
    {
        long long first;
        long long last;
    };
    static WZProcessUsage usage(long long pid)
    {
        const WZProcessUsage usage = WZProcessInfo::usage(pid);
        if (usage.ranMs >= 0) {
            const auto made = s_seen.emplace(pid, Seen{usage.ranMs, usage.ranMs});
            made.first->second.last = std::max(made.first->second.last, usage.ranMs);
        }
        return usage;
    }
    static inline std::map<long long, Seen> s_seen;
    WZScriptWorker::UsageSource m_previous;
};

const char* const C_Stopped = "The query Q was stopped at its pattern \"";
// What stopped it: its time, or the worker's memory.
const char* const C_StoppedEnds[] = {"\": its patterns may take 3 s together.",
                                     "\": Matching it took more than 1 GB of memory."};

} // namespace

// Qt's compiler writes out a count whose "}" never comes (13 to 25 s and
// 250 MB when compiled at the opening), rebuilds 28 lookaheads nested and
// never closed at every level (past a minute, 2 GB), and 400 conditions of
// 10 000 letters each held the opening 42 to 48 s. Reading a document
// compiles nothing, and its query's patterns share 3 s of processor time in
// the worker, which is ended when a compile outlives it or grows past its
// memory: the run ends stopped, naming its pattern and why, or answered
// within the limit. The program's own time and memory stay small: the
// promise is 5 s for the first two and 10 s for the 400 (reading a 4 MB
// text under the sanitizers takes seconds), of which the run 2 s.
TEST(WZQueryPatterns, HostilePatternsAreReadAtOnceAndEndWithinTheirLimit)
{
    const auto condition = [](const std::string& pattern) {
        return "Condition: From=t, Value=title, Regex=\"" + pattern + "\";\n";
    };
    std::mt19937 random(7);
    std::string many;
    for (int i = 0; i < 400; ++i) {
        std::string pattern;
        for (int k = 0; k < 10000; ++k)
            pattern += static_cast<char>('a' + random() % 26);
        many += condition(pattern);
    }
    const struct
    {
        const char* name;
        std::string text;
        long long promiseMs;
        long long runPromiseMs;
    } rows[] = {
        {"a count whose } never comes", condition("(a{1000x){1000x"), 5000, 5000},
        {"28 nested lookaheads", condition(repeated("(?=", 28) + "a"), 5000, 5000},
        {"400 patterns of 10 000 letters", many, 10000, 2000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wztest::TestClock clock;
        // The database's container "t", made before a document and so
        // outliving it (the database object keeps a pointer to it).
        WZDBContainer<WZDBObject> written{"t"};
        WZDBContainer<WZDBObject> read{"t"};
        std::string path;
        {
            dbtest::Doc doc;
            path = doc.path;
            // Two objects titled "a": what the query's patterns are matched
            // against.
            doc.db.add_container(written);
            for (int i = 0; i < 2; ++i) {
                auto* object = new WZDBObject;
                ASSERT_EQ(doc.db.add_object(object, &doc.db, "t", "", -1, "", -1), WZErrC_ok);
                object->add_var(new WZVariable("title", "a"));
            }
            WZQuery* query = doc.db.create_query();
            query->set_name("Q");
            query->set_text(row.text);
            ASSERT_EQ(doc.db.add_query(query), WZErrC_ok);
            ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
            get_wzerror()->clear_all();
        }
        // Its start is no query's time.
        ASSERT_TRUE(WZScriptWorker::start());
        const WorkerTimeSeen seen;
        const wztest::HeapPeak heap;
        const long long started = program_ms();
        WZDatabase opened("T");
        opened.add_container(read);
        ASSERT_EQ(opened.read(path, false, false), WZErrC_ok);
        const long long readAt = program_ms();
        WZQuery* stored = opened.get_query_by_name("Q");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->get_text(), row.text);
        WZQueryResult result;
        const HandingsOver handed;
        const auto [value, text] = dbtest::outcome([&] { return stored->execute(opened, result); });
        const long long ran = program_ms();
        EXPECT_GE(HandingsOver::count(), 1) << "no pattern was matched";
        EXPECT_LT(ran - readAt, row.runPromiseMs);
        EXPECT_LT(ran - started, row.promiseMs);
        // The worker's time with the program's, on a loaded machine twice
        // the promise.
        EXPECT_LT(ran - started + WorkerTimeSeen::take(), 2 * row.promiseMs);
        if (wztest::HeapPeak::available())
            EXPECT_LT(heap.bytes(), 200LL << 20) << "the program compiled a pattern";
        // The only value, "a", matches none of them.
        if (value == WZErrC_ok) {
            EXPECT_EQ(result.get_nids(), 0);
            continue;
        }
        ASSERT_EQ(text.rfind(C_Stopped, 0), 0u) << text;
        const std::string& told = text;
        EXPECT_TRUE(std::any_of(std::begin(C_StoppedEnds), std::end(C_StoppedEnds), [&told](const std::string& end) {
            return told.size() >= end.size() && told.compare(told.size() - end.size(), end.size(), end) == 0;
        })) << text;
        // The pattern it was at, cut as every shown text of a document (an
        // ellipsis after its start).
        const std::size_t from = std::string(C_Stopped).size();
        std::string named = text.substr(from, text.find("\": ", from) - from);
        const std::string ellipsis = "\xE2\x80\xA6";
        if (named.size() > ellipsis.size()
            && named.compare(named.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            named.resize(named.size() - ellipsis.size());
        EXPECT_GE(named.size(), 15u) << text;
        EXPECT_NE(row.text.find("Regex=\"" + named), std::string::npos) << text;
        ASSERT_EQ(opened.unload(), WZErrC_ok);
    }
}

// The work limit counted the matcher's moves, whose real cost ranges from
// 0.02 to 556 ns: the search field's own ".*Ann.*" over 10 000 values of
// 100 characters was refused after a tenth of a second, and the exercise
// titles' pattern stopped at 290 of 500 rows. Every form a user writes is
// answered, the rows counted here from the values themselves, within a
// second of processor time (the program's and the worker's), five on a
// loaded machine under the sanitizers.
TEST(WZQueryPatterns, OrdinaryQueriesOverTenThousandValuesAreAnswered)
{
    Document doc;
    std::mt19937 random(11);
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        std::string name(1, static_cast<char>('A' + i % 26));
        for (int k = 0; k < 4; ++k)
            name += static_cast<char>('a' + random() % 26);
        names.push_back(name + std::to_string(i));
    }
    const char* const tables[] = {"times", "addition", "subtraction", "division"};
    const char* const words[] = {"sum", "carry", "digit", "row", "table", "plus", "ten", "an", "nun"};
    // In one name of about twelve: "Ann" of any case, alone or in a word.
    const char* const annWords[] = {"Ann", "ANN", "manner", "Joanna"};
    struct Row
    {
        int id;
        std::string name;
        std::string title;
        std::string pupil;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 10000; ++i) {
        Row row;
        // 100 characters of words, "Ann" among them now and then.
        while (row.name.size() < 100)
            row.name += std::string(random() % 240 == 0 ? annWords[random() % 4] : words[random() % 9]) + " ";
        row.name.resize(100);
        row.title = "Exercise " + std::to_string(i) + " of the " + tables[random() % 4] + " table";
        row.pupil = names[random() % names.size()];
        row.id = doc.add("exercise", {{"name", row.name}, {"title", row.title}, {"pupil", row.pupil}, {"found", ""}})
                     ->get_id();
        rows.push_back(row);
    }
    std::string alternatives;
    for (int i = 0; i < 50; ++i)
        alternatives += (i ? "|" : "") + names[static_cast<std::size_t>(i)];
    const std::set<std::string> fifty(names.begin(), names.begin() + 50);
    const auto ids_where = [&](auto holds) {
        std::vector<int> ids;
        for (const Row& row : rows)
            if (holds(row))
                ids.push_back(row.id);
        return ids;
    };
    const auto title_holds = [&](const Row& row) {
        // "Exercise [0-9]*7 of the (times|addition).*": a number ending in 7.
        const std::size_t of = row.title.find(" of the ");
        return row.title[of - 1] == '7'
               && (row.title.find(" times ") != std::string::npos || row.title.find(" addition ") != std::string::npos);
    };
    ASSERT_TRUE(WZScriptWorker::start());
    const struct
    {
        const char* name;
        std::string field;
        std::string pattern;
        std::vector<int> expected;
    } queries[] = {
        {"a part of the name", "name", ".*Ann.*", ids_where([](const Row& r) { return holds_ann(r.name); })},
        {"the exercise titles", "title", "Exercise [0-9]*7 of the (times|addition).*", ids_where(title_holds)},
        {"50 names as alternatives", "pupil", "(" + alternatives + ")",
         ids_where([&](const Row& r) { return fifty.count(r.pupil) != 0; })},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        ASSERT_FALSE(q.expected.empty());
        const long long before = program_ms() + worker_ms();
        WZQueryResult result;
        const auto [value, text] = run(doc.db,
                                       "Condition: From=exercise, Value=" + q.field + ", Regex=\"" + q.pattern
                                           + "\";\nField: Title=N, From=exercise, Value=name;",
                                       result);
        EXPECT_LT(program_ms() + worker_ms() - before, 5000);
        ASSERT_EQ(value, WZErrC_ok) << text;
        EXPECT_TRUE(first_ids(result) == q.expected) << first_ids(result).size() << " rows, not " << q.expected.size();
    }
    const std::vector<int> anns = ids_where([](const Row& r) { return holds_ann(r.name); });
    ASSERT_GT(anns.size(), 100u);
    ASSERT_LT(anns.size(), 5000u);
    {
        SCOPED_TRACE("a script's search for *ANN*");
        WZDBObject& first = *doc.db.get_object_by_id(rows.front().id);
        WZDBScript search("s", "WZSet('found', WZSearchDB('*', 'name', '*ANN*').join(' '));");
        const long long before = program_ms() + worker_ms();
        EXPECT_EQ(search.run(first, false), WZErrC_ok) << search.get_error_text();
        EXPECT_LT(program_ms() + worker_ms() - before, 5000);
        std::string expected;
        for (const int id : anns)
            expected += (expected.empty() ? "" : " ") + std::to_string(id);
        EXPECT_EQ(first.get_var_by_tag("found", false)->get_value(), expected);
    }
    {
        SCOPED_TRACE("the search bar's text");
        // Its free text is looked for in all the values of an object, each
        // followed by a blank.
        const std::vector<int> inAny = ids_where(
            [](const Row& r) { return holds_ann(r.name + " " + r.title + " " + r.pupil + " "); });
        WZSearchFieldQt bar;
        const long long before = program_ms() + worker_ms();
        ASSERT_EQ(bar.start(doc.db, "exercise", "name", "ann"), WZErrC_ok);
        EXPECT_LT(program_ms() + worker_ms() - before, 5000);
        WZQueryResult result;
        bar.fill_results(result);
        EXPECT_TRUE(first_ids(result) == inAny) << first_ids(result).size() << " rows, not " << inAny.size();
    }
}

// A pattern is matched once a run, against the distinct values its
// conditions may meet (the values of their first type's objects), however
// many rows the join reaches it at; the join then reads its verdicts. Rows
// worked out here: every a named "b..." with every b named "b...y".
TEST(WZQueryPatterns, EachPatternIsMatchedOnceAgainstTheValuesTheJoinMayMeet)
{
    Document doc;
    const char* const names[] = {"bay", "Boy", "cab", "bee", "aby", "BUY", "by", "b"};
    std::vector<std::pair<int, std::string>> as;
    std::vector<std::pair<int, std::string>> bs;
    for (int i = 0; i < 40; ++i) {
        const std::string name = names[i % 8];
        as.emplace_back(doc.add("a", {{"name", name}, {"kept", "1"}})->get_id(), name);
        bs.emplace_back(doc.add("b", {{"name", names[(i * 3) % 8]}})->get_id(), names[(i * 3) % 8]);
    }
    const auto starts_b = [](const std::string& name) { return !name.empty() && (name[0] == 'b' || name[0] == 'B'); };
    const auto ends_y = [](const std::string& name) {
        return !name.empty() && (name.back() == 'y' || name.back() == 'Y');
    };
    std::vector<std::vector<int>> expected;
    for (const auto& [a, aName] : as)
        for (const auto& [b, bName] : bs)
            if (starts_b(aName) && starts_b(bName) && ends_y(bName))
                expected.push_back({a, b});
    ASSERT_TRUE(WZScriptWorker::start());
    const HandingsOver handed;
    WZQueryResult result;
    const auto [value, text] = run(doc.db,
                                   "Condition: From=a, Value=name, Regex=\"b.*\";\n"
                                   "Condition: From=a+b, Value=kept, Equal=1;\n"
                                   "Condition: From=b, Value=name, Regex=\"b.*\";\n"
                                   "Condition: From=b, Value=name, Regex=\".*y\";\n"
                                   // No object has the type: nothing to match.
                                   "Condition: From=exercise, Value=name, Regex=\"x\";\n",
                                   result);
    ASSERT_EQ(value, WZErrC_ok) << text;
    EXPECT_EQ(result.get_nids(), 0) << "no exercise: no row";
    const auto [joined, joinedText] = run(doc.db,
                                          "Condition: From=a, Value=name, Regex=\"b.*\";\n"
                                          "Condition: From=a+b, Value=kept, Equal=1;\n"
                                          "Condition: From=b, Value=name, Regex=\"b.*\";\n"
                                          "Condition: From=b, Value=name, Regex=\".*y\";\n",
                                          result);
    ASSERT_EQ(joined, WZErrC_ok) << joinedText;
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < result.get_nids(); ++r)
        rows.push_back({result.get_id_no(r)->get_id_no(0).m_id, result.get_id_no(r)->get_id_no(1).m_id});
    EXPECT_EQ(rows, expected);
    // Two distinct patterns in each run.
    EXPECT_EQ(HandingsOver::count(), 4);
}

namespace {

// The query's pattern limit for the life of a guard.
struct PatternLimit
{
    explicit PatternLimit(int ms) { WZQuery::set_pattern_limit(ms); }
    ~PatternLimit() { WZQuery::set_pattern_limit(WZQuery::C_PatternLimitMs); }
    PatternLimit(const PatternLimit&) = delete;
    PatternLimit& operator=(const PatternLimit&) = delete;
};

} // namespace

// A query whose pattern the user stops (the worker ended while it matches)
// ends naming the query, its pattern and why, and answers nothing; the next
// run of it is answered.
TEST(WZQueryPatterns, AQueryStoppedAtItsPatternSaysWhereAndWhy)
{
    Document doc;
    const int bay = doc.add("a", {{"name", "bay"}})->get_id();
    doc.add("a", {{"name", "cab"}});
    ASSERT_TRUE(WZScriptWorker::start());
    const std::string text = "Condition: From=a, Value=name, Regex=\"b.*\";\n";
    {
        const WZScriptWorker::WaitHook previous = WZScriptWorker::set_wait_hook([](bool waiting) {
            if (waiting)
                WZScriptWorker::stop();
        });
        WZQueryResult result;
        const auto [value, told] = run(doc.db, text, result);
        WZScriptWorker::set_wait_hook(previous);
        EXPECT_TRUE(iswzwarn(value));
        EXPECT_EQ(told, "The query Q was stopped at its pattern \"b.*\": The user stopped it.");
        EXPECT_EQ(result.get_nids(), 0);
    }
    ASSERT_TRUE(WZScriptWorker::start());
    WZQueryResult result;
    const auto [value, told] = run(doc.db, text, result);
    EXPECT_EQ(value, WZErrC_ok) << told;
    EXPECT_EQ(first_ids(result), std::vector<int>{bay});
}

// Of 716 patterns made at random, 15 did not compile within 5 to 7 s of
// processor time. Patterns made here from the forms that choke Qt's
// compiler and matcher (nested quantifiers, counts whose "}" never comes,
// lookaheads nested deep, classes, back-references, alternatives) and
// plain pieces, each as a query over values of up to 60
// characters, with a limit of 250 ms: each run ends answered, refused or
// stopped, and neither the program nor the worker takes more than three
// times its limit and the worker's grace of processor time.
TEST(WZQueryPatternsFuzz, GeneratedPatternsEachEndWithinTheBound)
{
    const int limit = 250;
    const PatternLimit patternLimit(limit);
    Document doc;
    std::mt19937 random(20240611);
    for (int i = 0; i < 6; ++i) {
        std::string value;
        const std::size_t length = 1 + random() % 60;
        for (std::size_t k = 0; k < length; ++k)
            value += "aab(x)[y]{1}\\z "[random() % 15];
        doc.add("a", {{"name", value}});
    }
    const char* const pieces[] = {
        "a", ".",   "[a-c]", "[^x]", "\\d", "\\w", "\\b", "^",    "$",      "(?:",   "(", ")",  "|",  "*",  "+",
        "?", "{2}", "{1,3",  "{2,",  "\\1", "(?=", "(?!", "[\\]", "x{1000", "{1000", "]", "\\", ".*", "a?", "(a|b|)"};
    const auto piece = [&] { return std::string(pieces[random() % (sizeof pieces / sizeof *pieces)]); };
    // The forms, each built around a random inside.
    const auto make = [&](int form) {
        std::string inside;
        for (int k = 1 + static_cast<int>(random() % 8); k > 0; --k)
            inside += piece();
        const int n = 2 + static_cast<int>(random() % 30);
        switch (form) {
        case 0:
            return "(" + inside + "*)*" + piece();
        case 1:
            return "(" + inside + "{1000x){" + std::to_string(random() % 2000) + "x";
        case 2:
            return repeated("(?=", n) + inside + repeated(")", static_cast<int>(random() % 2) * n);
        case 3:
            return "(" + inside + ")" + repeated("\\1", n) + "[^" + piece() + "]*";
        case 4:
            return repeated(inside + "|", n) + inside;
        case 5:
            return "[\\]" + repeated("*", 100 * n) + "x]";
        default:
            return inside;
        }
    };
    ASSERT_TRUE(WZScriptWorker::start());
    const WorkerTimeSeen seen;
    int stopped = 0;
    for (int i = 0; i < 70; ++i) {
        const int form = static_cast<int>(random() % 10);
        const std::string pattern = make(form);
        SCOPED_TRACE("pattern " + std::to_string(i) + ": " + pattern.substr(0, 200));
        WZQuery query;
        query.set_name("Q");
        ASSERT_EQ(query.add_condition(new WZQueryCondRegex("a", "name", pattern)), WZErrC_ok);
        WZQueryResult result;
        // Its start after an end is no run's time.
        ASSERT_TRUE(WZScriptWorker::start());
        (void)WorkerTimeSeen::take(); // the start's own time
        const long long before = program_ms();
        const auto [value, text] = dbtest::outcome([&] { return query.execute(doc.db, result); });
        EXPECT_LT(program_ms() - before, 3 * (limit + WZScriptWorker::C_GraceMs));
        EXPECT_LT(WorkerTimeSeen::take(), 3 * (limit + WZScriptWorker::C_GraceMs));
        EXPECT_FALSE(iswzerr(value)) << text;
        if (value == WZErrC_ok)
            continue;
        const bool refused = text.rfind("The query Q refused its pattern \"", 0) == 0;
        const bool cut = text.rfind("The query Q was stopped at its pattern \"", 0) == 0
                         && text.find("\": its patterns may take 0.25 s together.") != std::string::npos;
        EXPECT_TRUE(refused || cut) << text;
        stopped += cut ? 1 : 0;
    }
    // The forms do choke the compiler: the bound was met, not missed.
    EXPECT_GT(stopped, 0);
}
