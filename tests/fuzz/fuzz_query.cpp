// The query language: the input is a query's text. It is parsed, its
// prompts filled in with their default values, and run on a small document
// whose objects of the types "a" and "b" hold a few variables.
// Rules: a text gives a warning at most, never an error record; the stored
// record of a query reads back to an equal query (name, text and the lists
// a parse makes); a run gives a warning at most and never more rows than
// its limit. Its patterns are matched in the script worker within a short
// limit, so that a pattern that chokes the compiler costs a fraction of a
// second of the fuzzing.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbcontainer.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzqueryresult.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/fuzz/fuzzsupport.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

// Rows a run may make here: enough for every join of the document below.
const int C_RowLimit = 5000;
// The processor time the patterns of one run may take here.
const int C_PatternLimitMs = 200;

// Holds the objects of the two types.
class Holder : public WZDBObject
{
public:
    Holder()
    {
        add_container(m_a);
        add_container(m_b);
    }
    WZDBContainer<WZDBObject> m_a{"a"};
    WZDBContainer<WZDBObject> m_b{"b"};
};

// Made once: the runs only read it.
WZDatabase& document()
{
    static WZDatabase* db = [] {
        auto* made = new WZDatabase("T");
        if (made->load("", false, "", false, false, false) != WZErrC_ok)
            wzfuzz::fail("the query document does not load", "");
        auto* holder = new Holder;
        made->add_object(holder, nullptr, "", "", -1, "", -1);
        const char* const names[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};
        for (int i = 0; i < 8; ++i) {
            auto* object = new WZDBObject;
            made->add_object(object, holder, i % 2 ? "b" : "a", "", -1, "", -1);
            object->add_var(new WZVariable("name", names[i]));
            object->add_var(new WZVariable("score", std::to_string(i * 7 % 10)));
            object->add_var(new WZVariable("date", "2024-02-1" + std::to_string(i) + " 10:00"));
            object->add_var(new WZVariable("kept", i % 3 ? "1" : "0"));
        }
        return made;
    }();
    return *db;
}

std::string written(const WZQuery& query)
{
    std::string text;
    (void)query.object_to_string(text, 0); // a writer that fails gives a text that differs
    return text;
}

void check_round_trip(const WZQuery& query, const std::string& input)
{
    std::string first;
    const std::unique_ptr<WZObject> owner = wzfuzz::read_back(query, "a query", input, first);
    const auto* again = dynamic_cast<const WZQuery*>(owner.get());
    if (again == nullptr)
        wzfuzz::fail("the record of a query reads back as another class", "input: " + input + "\nrecord: " + first);
    if (again->get_name() != query.get_name() || again->get_text() != query.get_text() || written(*again) != first)
        wzfuzz::fail("a query read back from its record differs",
                     "input: " + input + "\nrecord: " + first + "--- then ---\n" + written(*again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    WZQuery::set_row_limit(C_RowLimit);
    WZQuery::set_pattern_limit(C_PatternLimitMs);
    const std::string text = wzfuzz::text_of(data, size);
    WZDatabase& db = document();
    try {
        WZQuery query;
        query.set_name("Q");
        query.set_text(text);
        int line = -1;
        const int parsed = query.parse(false, &line);
        wzfuzz::note("parse: " + std::to_string(parsed) + " at line " + std::to_string(line));
        if (iswzerr(parsed))
            wzfuzz::fail("a query text raised an error", "input: " + text);
        check_round_trip(query, text);
        if (!iswzwarn(parsed)) {
            if (iswzerr(query.expand_prompts()))
                wzfuzz::fail("filling in a query's prompts raised an error", "input: " + text);
            WZQueryResult result;
            const int ran = query.execute(db, result);
            wzfuzz::note("run: " + std::to_string(ran) + ", rows " + std::to_string(result.get_nids()));
            if (iswzerr(ran))
                wzfuzz::fail("a query run raised an error", "input: " + text);
            if (result.get_nids() > C_RowLimit)
                wzfuzz::fail("a query run made more rows than its limit", "input: " + text);
        }
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a query threw an error record", details.get_details(WZErrAspectSystem) + "\ninput: " + text);
    }
    wzfuzz::clear_errors();
    return 0;
}
