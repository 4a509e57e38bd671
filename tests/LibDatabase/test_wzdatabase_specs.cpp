// Specs in the database: parsing with inheritance, the built-in specs and
// applying specs to objects.
//   WZDatabaseSpecs - built-in specs, derived specs, reference values
//   WZDatabaseSpecFaults - inheritance cycles and spec ids that name no spec
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a database through the life of its object specs: text is attached to a spec, parsed along
// its inheritance chain, then applied to objects. Every test builds its own database and, apart
// from the built-in specs, adds specs through one helper that expects the add to succeed and hands
// back the pointer, which no test deletes. The fault tests also use the global error object, which
// must be cleared before the step under test so that the text taken afterwards belongs to that
// step alone.
WZObjectSpec* add_spec(WZDatabase& db, const std::string& name, const std::string& text)
{
    WZObjectSpec* spec = new WZObjectSpec(name);
    spec->set_text(text);
    EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    return spec;
}

} // namespace

TEST(WZDatabaseSpecs, TheBuiltInSpecsHaveTheirTextAndGoToObjectsAndTheDatabase)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    // Runs after the objects and the built-in specs are both in place, because the checks below
    // look at the spec id each object ends up with.
    ASSERT_EQ(db.apply_objectspecs(), WZErrC_ok);
    const WZObjectSpec* fallback = db.get_objectspec_by_name("Default");
    const WZObjectSpec* top = db.get_objectspec_by_name("TopLevel");
    ASSERT_TRUE(fallback && top);
    EXPECT_EQ(fallback->get_text(), "# Default objects can also have default objects as children\n"
                                    "$[Object] = ${Default}[];\n");
    EXPECT_EQ(top->get_text(), "# Allow Default objects at the top level of the database\n"
                               "$[Object] = ${Default}[];\n");
    EXPECT_EQ(db.get_specid(), top->get_id());
    // Starts at 1, leaving index 0 out: the TopLevel spec is checked on the database itself just
    // above, and the remaining objects are held to Default.
    for (int i = 1; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        if (object->uses_spec())
            EXPECT_EQ(object->get_specid(), fallback->get_id()) << i;
    }
    // An unknown name yields the id of Default, so this lookup cannot tell whether a spec exists.
    EXPECT_EQ(db.get_objectspec_id_for_name("Nothing"), fallback->get_id());
    // A second call adds nothing.
    const int count = db.get_nobjectspecs();
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    EXPECT_EQ(db.get_nobjectspecs(), count);
}

TEST(WZDatabaseSpecs, DerivedSpecsAndReferenceValuesFollowInheritance)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    WZObjectSpec* base = add_spec(db, "Base", "baseOnly;\n$<name> = init(\"\");\n");
    add_spec(db, "Mid", "inherits Base;\n");
    add_spec(db, "Leaf", "inherits Mid;\n");
    add_spec(db, "Old", "inherits Base;\ndefunct;\n");
    ASSERT_EQ(db.parse_objectspecs(false), WZErrC_ok);
    // Leaf counts although it reaches Base only through Mid. With both flags false, Base itself
    // and the defunct Old are left out; with both true, they are included.
    EXPECT_EQ(db.get_derived_specs(*base, false, false), (std::vector<std::string>{"Mid", "Leaf"}));
    EXPECT_EQ(db.get_derived_specs(*base, true, true), (std::vector<std::string>{"Base", "Mid", "Leaf", "Old"}));
    // The ancestor's id goes first, the descendant's second.
    EXPECT_TRUE(db.is_spec_derived_from(base->get_id(), db.get_objectspec_by_name("Leaf")->get_id()));
    dbtest::add_objects(db, 3);
    const char* names[] = {" pear ", "apple", "pear"};
    for (int i = 0; i < 3; ++i) {
        // Picks the last three objects, the ones just added: with 4 objects in all, the indexes
        // are 1, 2 and 3.
        WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 3 + i);
        // Object 0 gets Mid and the other two get Leaf, so the values come from both levels below
        // Base. " pear " trims to the same text as the third value, which leaves "apple" and
        // "pear".
        ASSERT_EQ(db.apply_objectspec_to_db(object, db.get_objectspec_by_name(i ? "Leaf" : "Mid")->get_id(), false),
                  WZErrC_ok);
        object->set_var_value("name", names[i], false);
    }
    const struct
    {
        const char* name;
        const char* parameter;
        std::vector<std::string> values;
    } cases[] = {
        {"values of derived objects, trimmed, sorted, once", "${Base} $<name>", {"apple", "pear"}},
        {"unknown spec", "${Nope} $<name>", {"Cannot find spec Nope"}},
        {"malformed", "Base name", {"ERROR: REFERENCE should be followed by \"${SPEC} $<VARIABLE>\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> values;
        // A bad parameter also returns WZErrC_ok: the message arrives as the single entry in the
        // values, so the return code does not reveal it.
        ASSERT_EQ(db.get_ref_constraint_values(c.parameter, values), WZErrC_ok);
        EXPECT_EQ(values, c.values);
    }
}

TEST(WZDatabaseSpecFaults, AnInheritanceCycleIsAWarningAndTheDocumentStillLoads)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/cycle.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        add_spec(db, "A", "inherits B;\n");
        add_spec(db, "B", "inherits C;\n");
        add_spec(db, "C", "inherits A;\n");
        add_spec(db, "Self", "inherits Self;\n");
        add_spec(db, "Fine", "$<x> = init(\"1\");\n");
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    WZDatabase db("T");
    // Reads the cyclic specs back from disk, and expects plain success rather than a warning.
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    // A spec outside the cycle still parses in full, with its one variable.
    EXPECT_EQ(db.get_objectspec_by_name("Fine")->get_nvarspecs(), 1);
    const struct
    {
        const char* spec;
        const char* message;
    } cases[] = {
        {"A", "Spec Error: A Error in inherited spec B."},
        {"Self", "Spec Inheritance Error: Self Inherits itself through Self."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        get_wzerror()->clear_all();
        // The message names the direct parent where the parse failed, not the whole loop: A
        // reports B, while Self reports itself.
        EXPECT_TRUE(iswzwarn(db.parse_objectspec(*db.get_objectspec_by_name(c.spec), nullptr)));
        EXPECT_EQ(dbtest::take_error_text(), c.message);
    }
    get_wzerror()->clear_all();
    // Starting elsewhere in the same loop shifts the message: B reports C.
    EXPECT_TRUE(iswzwarn(db.parse_objectspec(*db.get_objectspec_by_name("B"), nullptr)));
    EXPECT_EQ(dbtest::take_error_text(), "Spec Error: B Error in inherited spec C.");
    get_wzerror()->clear_all();
}

TEST(WZDatabaseSpecFaults, AnObjectNamingNoSpecTakesDefaultWithAWarning)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    dbtest::add_objects(db, 2);
    // A spec id that names nothing, as an undone addition or a merged file
    // leaves it.
    WZObjectSpec ghost("Ghost");
    // The ghost is never added to the database, so 777 is an id its lookup cannot resolve.
    ghost.set_id(777, WZDateUtils::now(), true);
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    ASSERT_EQ(object->apply_objectspec(ghost), WZErrC_ok);
    // Confirms the object really holds the dangling id; otherwise the fallback below would prove
    // nothing.
    ASSERT_EQ(object->get_specid(), 777);
    get_wzerror()->clear_all();
    // The repair counts as success: the return code is WZErrC_ok, and only the error text tells of
    // the replaced id.
    ASSERT_EQ(db.apply_objectspecs(), WZErrC_ok);
    EXPECT_EQ(object->get_specid(), db.default_spec_id());
    EXPECT_EQ(dbtest::take_error_text(), "Object " + std::to_string(object->get_id())
                                             + " names the spec id 777, which does not exist: it now uses the spec "
                                               "\"Default\".");
}
