// The object-spec language: the input is one or more spec texts, each
// after a line "#spec" (the text before the first such line is the first).
// They are added to a document as the specs "S0", "S1", ..., parsed with
// their inheritance, and every spec that parses is given to a new object,
// which works out its variables (references and expressions, under short
// time limits) and gets the members its child slots ask for.
// Rules: a text gives a warning at most, never an error record; the stored
// record of a spec reads back to a spec with the same name and text, whose
// own parse gives the same definitions; no value grows past the bound of a
// value; the document still writes.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/fuzz/fuzzsupport.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const C_SpecLine = "#spec";
// Specs read from one input at most (the size bounds them anyway).
const std::size_t C_MaxSpecs = 8;
// The bound of a value, with room for the text a failed expansion keeps.
const std::size_t C_MaxValue = (4u << 20) + 8192;

// The definitions a spec's own text gives, without a document.
std::vector<std::string> own_definitions(const WZObjectSpec& spec)
{
    WZObjectSpec fresh(spec.get_name());
    fresh.set_text(spec.get_text());
    std::vector<std::string> definitions;
    try {
        definitions.push_back("parse " + std::to_string(fresh.parse(nullptr)));
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a spec text threw an error record", details.get_details(WZErrAspectSystem));
    }
    for (int i = 0; i < fresh.get_nvarspecs(); ++i) {
        std::ostringstream os;
        os << *fresh.get_varspec_by_index(i);
        definitions.push_back(os.str());
    }
    return definitions;
}

void check_round_trip(const WZObjectSpec& spec, const std::string& input)
{
    std::string first;
    const std::unique_ptr<WZObject> owner = wzfuzz::read_back(spec, "a spec", input, first);
    const auto* again = dynamic_cast<const WZObjectSpec*>(owner.get());
    if (again == nullptr)
        wzfuzz::fail("the record of a spec reads back as another class", "input: " + input + "\nrecord: " + first);
    if (again->get_name() != spec.get_name() || again->get_text() != spec.get_text())
        wzfuzz::fail("a spec read back from its record has another name or text",
                     "input: " + input + "\nrecord: " + first);
    if (own_definitions(*again) != own_definitions(spec))
        wzfuzz::fail("a spec read back from its record parses to other definitions", "input: " + input);
}

void check_values(const WZDatabase& db, const std::string& input)
{
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        for (int v = 0; object && v < object->get_nvars(false); ++v) {
            const WZVariable* variable = object->get_var_by_index(v, false);
            if (variable && variable->get_value().size() > C_MaxValue)
                wzfuzz::fail("a value grew past its bound", "variable " + variable->get_tag() + "\ninput: " + input);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    // Expressions that loop cost little; stopped texts are forgotten so
    // that every input is run alike.
    wzfuzz::short_script_limits(200, 20);
    WZScriptWatch::forget_stopped();
    const std::string input = wzfuzz::text_of(data, size);
    std::vector<std::string> texts = wzfuzz::split_at_lines(input, C_SpecLine);
    if (texts.size() > C_MaxSpecs)
        texts.resize(C_MaxSpecs);
    try {
        WZDatabase db("T");
        if (db.load("", false, "", false, false, false) != WZErrC_ok || db.create_default_spec() != WZErrC_ok)
            wzfuzz::fail("an empty document does not load", "");
        std::vector<WZObjectSpec*> specs;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto* spec = new WZObjectSpec("S" + std::to_string(i));
            spec->set_text(texts[i]);
            if (iswzwarn(db.add_objectspec(spec)))
                wzfuzz::fail("a spec cannot be added", "input: " + input);
            specs.push_back(spec);
        }
        std::vector<bool> parsed;
        for (WZObjectSpec* spec : specs) {
            const int ret = db.parse_objectspec(*spec, nullptr);
            wzfuzz::note(spec->get_name() + ": parse " + std::to_string(ret));
            if (iswzerr(ret))
                wzfuzz::fail("a spec text raised an error", "input: " + input);
            parsed.push_back(!iswzwarn(ret));
            check_round_trip(*spec, input);
        }
        for (std::size_t i = 0; i < specs.size(); ++i) {
            if (!parsed[i])
                continue;
            auto* object = new WZDBObject;
            if (iswzwarn(db.add_object(object, nullptr, "", "", -1, "", -1))) {
                delete object;
                continue;
            }
            const int applied = db.apply_objectspec_to_db(object, specs[i]->get_id(), true);
            wzfuzz::note(specs[i]->get_name() + ": applied " + std::to_string(applied));
            if (iswzerr(applied))
                wzfuzz::fail("applying a spec raised an error", "input: " + input);
        }
        check_values(db, input);
        std::ostringstream os;
        if (iswzwarn(db.write(os, 0, true, "", -1)))
            wzfuzz::fail("the document does not write", "input: " + input);
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a spec threw an error record", details.get_details(WZErrAspectSystem) + "\ninput: " + input);
    }
    wzfuzz::clear_errors();
    return 0;
}
