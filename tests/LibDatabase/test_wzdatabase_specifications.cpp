// Specifications in a document: specs with inheritance, the built-in specs,
// the spec file, and the registries of notes and queries.
//   WZDatabaseSpecs        - the built-in specs' text and where they go,
//                            derived specs and reference values
//   WZDatabaseSpecFaults   - inheritance cycles and spec ids that name no spec
//   WZDatabaseBuiltInSpecs - "Default" and "TopLevel" in new and older
//                            documents, and what changing one stores
//   WZDatabaseSpecFile     - export, import, its errors of form, validation
//   WZDatabaseNotes        - a note added as one operation
//   WZDatabaseRegistry     - look-ups by id, deleting a query as one undoable
//                            operation, the note-link setting
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using dbtest::outcome;

// C_NewSpecFile below is built from this string while the program starts. Constants of one source
// file are initialised in the order of their definitions, so this one has to stay first.
const std::string C_Separator(72, '#');

// The exact text an export gives for a document with only the built-in specs: a separator line,
// the opening brace with the name, the spec's text, a closing brace, then the next block with no
// blank line between. Tests compare whole files with it, so a change of a built-in's text or of
// the export format has to be made here too.
const std::string C_NewSpecFile = C_Separator
                                  + "\n{Default\n"
                                    "# Default objects can also have default objects as children\n"
                                    "$[Object] = ${Default}[];\n"
                                    "}\n"
                                  + C_Separator
                                  + "\n{TopLevel\n"
                                    "# Allow Default objects at the top level of the database\n"
                                    "$[Object] = ${Default}[];\n"
                                    "}\n";

// The function returns a value, so it checks with EXPECT: gtest's ASSERT macros can only be used
// in functions returning void. A failed write is therefore reported, but the path still goes back
// and the test carries on with it.
std::string write_spec_file(const std::string& text)
{
    const std::string path = wztest::temp_dir() + "/specs.txt";
    EXPECT_EQ(wz_write_file(path, text, WZWriteOptions()), WZErrC_ok);
    return path;
}

// The text is set before the spec is added, so the add operation already holds it. A base named by
// "inherits" need not exist yet: add_chain adds specs from the top down and parses them
// afterwards. The caller keeps using the returned pointer but does not delete it.
WZObjectSpec* add_spec(WZDatabase& db, const std::string& name, const std::string& text)
{
    WZObjectSpec* spec = new WZObjectSpec(name);
    spec->set_text(text);
    EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    return spec;
}

// A saved document holding one note and one query "Daily", each added as
// its own operation.
struct RegistryDoc : dbtest::Doc
{
    // The note goes in before the query, so "Add query" is the latest operation and "Add note" the
    // one before. The registry tests rely on that order when they read the name of the operation
    // to undo.
    RegistryDoc()
    {
        noteId = dbtest::add_note(db, "remember", "Add note");
        // The query belongs to this constructor until add_query succeeds; only the failure branch
        // deletes it. Its id is read after the addition, and a failure leaves queryId at -1.
        WZQuery* query = db.create_query();
        query->set_name("Daily");
        query->set_text("Field: Title=Name, From=name;");
        if (db.add_query(query) == WZErrC_ok)
            queryId = query->get_id();
        else
            delete query;
    }
    // Both ids stay at -1 when their addition fails. Tests therefore assert that the ids they use
    // are at least 0 before they trust them.
    int noteId = -1;
    int queryId = -1;
};

// A null object counts as not deleted, so a look-up that finds nothing cannot pass for a deletion.
// Deleted objects can still be found with get_object_by_id; only their state tells them apart.
bool is_deleted(const WZDBObject* object)
{
    return object != nullptr && object->get_obj_state() == WZDBObject::E_Deleted;
}

} // namespace

// Specs in the database: parsing with inheritance, the built-in specs and
// applying specs to objects.

TEST(WZDatabaseSpecs, TheBuiltInSpecsHaveTheirTextAndGoToObjectsAndTheDatabase)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    dbtest::add_objects(db, 2);
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    ASSERT_EQ(db.apply_objectspecs(), WZErrC_ok);
    const WZObjectSpec* fallback = db.get_objectspec_by_name("Default");
    const WZObjectSpec* top = db.get_objectspec_by_name("TopLevel");
    ASSERT_TRUE(fallback && top);
    EXPECT_EQ(fallback->get_text(), "# Default objects can also have default objects as children\n"
                                    "$[Object] = ${Default}[];\n");
    EXPECT_EQ(top->get_text(), "# Allow Default objects at the top level of the database\n"
                               "$[Object] = ${Default}[];\n");
    // The database object itself follows "TopLevel", while the objects inside it follow "Default".
    EXPECT_EQ(db.get_specid(), top->get_id());
    // Index 0 is the database object, which has the other built-in spec, so the loop starts at 1.
    for (int i = 1; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        // Objects that answer that they use no spec are skipped; the others must all have received
        // the fallback's id.
        if (object->uses_spec())
            EXPECT_EQ(object->get_specid(), fallback->get_id()) << i;
    }
    // Looking up the id of an unknown name gives the id of "Default", not an error value. Code
    // that has to know whether a spec exists must use get_objectspec_by_name, which gives null.
    EXPECT_EQ(db.get_objectspec_id_for_name("Nothing"), fallback->get_id());
    // A second call adds nothing.
    const int count = db.get_nobjectspecs();
    // The count is taken before this call and includes the two built-ins, so a duplicate of either
    // would show as a higher number.
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    EXPECT_EQ(db.get_nobjectspecs(), count);
}

// A pass over every object holds the "Default" spec rather than looking it
// up by name for each object. A stored "Default" with a mandatory child,
// boxes without a spec (one already holding that child under another
// spec), and a database spec with a mandatory child: the pass gives the document that applying each object alone gives.
struct MandatoryDoc : dbtest::BoxDoc
{
    // The order matters: "Part" exists before the texts that refer to it, the specs are parsed
    // once all texts are in place, and the boxes come last. No spec is applied here, so each test
    // can choose how to apply them to the same starting document. A constructor cannot use ASSERT,
    // hence EXPECT throughout.
    MandatoryDoc()
    {
        EXPECT_EQ(db.create_default_spec(), WZErrC_ok);
        partId = add_spec(db, "Part", "$<size> = init(\"small\");\n")->get_id();
        const int otherId = add_spec(db, "Other", "")->get_id();
        WZObjectSpec* fallback = db.get_objectspec_by_name("Default");
        WZObjectSpec* top = db.get_objectspec_by_name("TopLevel");
        // Without the brackets the member is a single mandatory child, so applying the spec has to
        // create it where it is missing. With "[]", as in the built-in text, the member is a list
        // and nothing is created.
        EXPECT_EQ(db.set_spec_text(fallback, "$[Part] = ${Part};\n$<kind> = init(\"plain\");\n"), WZErrC_ok);
        EXPECT_EQ(db.set_spec_text(top, "$[Object] = ${Default}[];\n$[Extra] = ${Part};\n"), WZErrC_ok);
        EXPECT_EQ(db.parse_objectspecs(false), WZErrC_ok);
        // The spec id -1 stands for no spec, so these three boxes depend on the fallback to
        // "Default".
        for (int i = 0; i < 3; ++i)
            boxes.push_back(add(&db, "", -1));
        // This child already sits in the first box under the member tag "Part", but with the spec
        // "Other". Applying "Default" to the box must reuse it and change its spec, not add a
        // second child beside it.
        keptId = add(db.get_object_by_id(boxes[0]), "Part", otherId);
    }
    // A specId of -1 adds the box without a spec. The id is returned rather than the pointer, so
    // tests look the box up again after specs have been applied.
    int add(WZDBObject* parent, const std::string& memberTag, int specId)
    {
        auto* box = new dbtest::Box();
        EXPECT_EQ(db.add_object(box, parent, "K", memberTag, specId, "", -1), WZErrC_ok);
        return box->get_id();
    }
    int partId = -1;
    int keptId = -1;
    std::vector<int> boxes;
};

TEST(WZDatabaseSpecs, APassGivesWhatApplyingEachObjectAloneGives)
{
    wztest::TestClock clock; // both documents get the same times
    std::string passedText;
    {
        // The first document lives only in this block; just its text is carried over to the
        // comparison with the second.
        MandatoryDoc passed;
        ASSERT_EQ(passed.db.apply_objectspecs(), WZErrC_ok);
        const int fallbackId = passed.db.get_objectspec_by_name("Default")->get_id();
        for (int id : passed.boxes)
            EXPECT_EQ(passed.db.get_object_by_id(id)->get_specid(), fallbackId) << id;
        // The child already there takes the slot's spec.
        EXPECT_EQ(passed.db.get_object_by_id(passed.keptId)->get_specid(), passed.partId);
        passedText = dbtest::text_of(passed.db);
    }
    MandatoryDoc alone;
    WZDatabase& db = alone.db;
    ASSERT_EQ(db.create_default_spec(), WZErrC_ok);
    // The number of objects is read again on each turn, because applying a spec may add mandatory
    // children while the loop runs. Each object is given its own spec id, which is still -1 for
    // the boxes.
    for (int i = 0; i < db.get_nobjects(); ++i) {
        WZDBObject* object = db.get_object_by_index(i);
        ASSERT_EQ(db.apply_objectspec_to_db(object, object->get_specid(), false), WZErrC_ok);
    }
    // Applying the database's spec and updating the variables are separate calls on this route. On
    // the other document apply_objectspecs alone has to lead to the same text, including the
    // mandatory "Extra" child of the database.
    ASSERT_EQ(db.apply_objectspec_to_db(&db, db.get_specid(), false), WZErrC_ok);
    ASSERT_EQ(db.update_vars(-1, false), WZErrC_ok);
    EXPECT_EQ(passedText, dbtest::text_of(db));
}

TEST(WZDatabaseSpecs, DerivedSpecsAndReferenceValuesFollowInheritance)
{
    WZDatabase db("T");
    ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
    // "Mid" inherits "Base" directly, "Leaf" only through "Mid", and "Old" is a defunct child of
    // "Base". Together they show whether the search goes down more than one level and how it
    // treats defunct specs.
    WZObjectSpec* base = add_spec(db, "Base", "baseOnly;\n$<name> = init(\"\");\n");
    add_spec(db, "Mid", "inherits Base;\n");
    add_spec(db, "Leaf", "inherits Mid;\n");
    add_spec(db, "Old", "inherits Base;\ndefunct;\n");
    ASSERT_EQ(db.parse_objectspecs(false), WZErrC_ok);
    // With both flags false the list leaves out "Base" itself and the defunct "Old"; with both
    // true it holds all four. "Leaf" appears in both, so indirect inheritance counts.
    EXPECT_EQ(db.get_derived_specs(*base, false, false), (std::vector<std::string>{"Mid", "Leaf"}));
    EXPECT_EQ(db.get_derived_specs(*base, true, true), (std::vector<std::string>{"Base", "Mid", "Leaf", "Old"}));
    // The base's id comes first and the derived spec's id second.
    EXPECT_TRUE(db.is_spec_derived_from(base->get_id(), db.get_objectspec_by_name("Leaf")->get_id()));
    dbtest::add_objects(db, 3);
    const char* names[] = {" pear ", "apple", "pear"};
    for (int i = 0; i < 3; ++i) {
        // The three objects just added are the last in the list, so with 10 objects in all they
        // would have the indexes 7, 8 and 9. The first takes "Mid" and the other two "Leaf"; none
        // uses "Base" directly, so their values can only be found through inheritance.
        WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 3 + i);
        ASSERT_EQ(db.apply_objectspec_to_db(object, db.get_objectspec_by_name(i ? "Leaf" : "Mid")->get_id(), false),
                  WZErrC_ok);
        object->set_var_value("name", names[i], false);
    }
    // The values " pear ", "apple" and "pear" shrink to two, because the first equals the last
    // once trimmed. A parameter that cannot be used still returns WZErrC_ok, with the message as
    // the only value, so callers cannot tell the two apart by the code.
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
        ASSERT_EQ(db.get_ref_constraint_values(c.parameter, values), WZErrC_ok);
        EXPECT_EQ(values, c.values);
    }
}

namespace {
// Counts the spec parses: every parse of a spec adds its system variables.
class CountingDb : public WZDatabase
{
public:
    CountingDb()
        : WZDatabase("T")
    {
    }
    // The count relies on the base class calling this virtual method once for each spec it parses.
    // The call is passed on, so parsing itself works as in a plain database.
    int add_sysquants(WZObjectSpec& spec) override
    {
        ++parses;
        return WZDatabase::add_sysquants(spec);
    }
    int parses = 0;
};

// Specs "S1" to "Sn", each after the first inheriting the one before and
// adding a variable of its own; listed from S1 on, or from Sn back.
void add_chain(WZDatabase& db, int n, bool fromTheTop)
{
    // k is the position in the list and i the number of the spec. With n = 3 from the top the
    // order is S3, S2, S1, and S3 gets the text "inherits S2;" followed by its own variable v3. S1
    // has no base, so every chain ends there.
    for (int k = 0; k < n; ++k) {
        const int i = fromTheTop ? n - k : k + 1;
        add_spec(db, "S" + std::to_string(i),
                 (i > 1 ? "inherits S" + std::to_string(i - 1) + ";\n" : std::string()) + "$<v" + std::to_string(i)
                     + "> = init(\"1\");\n");
    }
}
} // namespace

// A chain of specs each inheriting the one before was parsed 2^n times: the
// bases' names a merge adds were each parsed again, with their own bases.
// A document of 24 such specs kept the program busy for minutes.
TEST(WZDatabaseSpecs, EachSpecOfAnInheritanceChainIsParsedOncePerPass)
{
    // The longest chain is short enough to finish even if the work doubled with each level, yet
    // 2^12 is 4096, far from the 12 parses expected.
    for (const int n : {1, 2, 5, 12}) {
        for (const bool fromTheTop : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (fromTheTop ? " specs listed from the top" : " specs listed in order"));
            CountingDb db;
            ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
            add_chain(db, n, fromTheTop);
            // Reset after the chain is added, so parses made while loading or adding specs do not
            // count.
            db.parses = 0;
            ASSERT_EQ(db.parse_objectspecs(false), WZErrC_ok);
            // The expected number comes from the registry rather than from n, because the document
            // may list specs other than those of the chain.
            EXPECT_EQ(db.parses, db.get_nobjectspecs());
            // The top of the chain holds every variable of the chain.
            WZObjectSpec& top = *db.get_objectspec_by_name("S" + std::to_string(n));
            EXPECT_EQ(top.get_nvarspecs(), n);
            // Parsing a single spec outside a pass has to read its bases as well, each once: n
            // parses for the top of the chain. The number of variables must stay at n, so a
            // repeated parse replaces the earlier result and does not add to it.
            db.parses = 0;
            ASSERT_EQ(db.parse_objectspec(top, nullptr), WZErrC_ok);
            EXPECT_EQ(db.parses, n);
            EXPECT_EQ(top.get_nvarspecs(), n);
        }
    }
}

// A spec parsed once in a pass still fails as it would if its bases were
// parsed again: a chain deeper than the bound fails at the first spec that
// passes it, whichever order the specs are listed in.
TEST(WZDatabaseSpecFaults, AChainDeeperThanTheBoundFailsAtItsFirstSpecPastIt)
{
    // Two levels more than the bound make two specs fail, so the order of listing decides which is
    // met first: with a bound of 10, S11 when listed in order and S12 when listed from the top.
    const int n = WZDatabase::C_MaxInheritDepth + 2;
    for (const bool fromTheTop : {false, true}) {
        SCOPED_TRACE(fromTheTop ? "listed from the top" : "listed in order");
        WZDatabase db("T");
        ASSERT_EQ(db.load("", false, "", false, false, false), WZErrC_ok);
        add_chain(db, n, fromTheTop);
        // The first spec listed whose chain has more levels than the bound.
        int first = 0;
        for (int k = 0; k < n && first == 0; ++k) {
            const int i = fromTheTop ? n - k : k + 1;
            if (i > WZDatabase::C_MaxInheritDepth)
                first = i;
        }
        // The error object is shared by the whole program. Without clearing it, messages from
        // earlier steps would mix with the text compared below.
        get_wzerror()->clear_all();
        EXPECT_TRUE(iswzwarn(db.parse_objectspecs(false)));
        EXPECT_EQ(dbtest::take_error_text(), "Spec Error: S" + std::to_string(first) + " Error in inherited spec S"
                                                 + std::to_string(first - 1) + ".");
        get_wzerror()->clear_all();
        // The failed pass must not harm specs within the bound. The name is fixed, so S64 has to
        // exist and lie within C_MaxInheritDepth; if the bound is ever lowered below 64, this line
        // must change too.
        EXPECT_EQ(db.parse_objectspec(*db.get_objectspec_by_name("S64"), nullptr), WZErrC_ok);
    }
}

TEST(WZDatabaseSpecFaults, AnInheritanceCycleIsAWarningAndTheDocumentStillLoads)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/cycle.zavozar";
    {
        // This document is saved and unloaded before the second one opens the same path, so the
        // cycles are met while reading a file and not only while adding specs.
        WZDatabase db("T");
        ASSERT_EQ(db.create(path, false), WZErrC_ok);
        // A, B and C form a ring of three and "Self" a ring of one. "Fine" belongs to neither, so
        // it shows that the other specs of the document are still parsed.
        add_spec(db, "A", "inherits B;\n");
        add_spec(db, "B", "inherits C;\n");
        add_spec(db, "C", "inherits A;\n");
        add_spec(db, "Self", "inherits Self;\n");
        add_spec(db, "Fine", "$<x> = init(\"1\");\n");
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        ASSERT_EQ(db.unload(), WZErrC_ok);
    }
    WZDatabase db("T");
    ASSERT_EQ(db.load(path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(db.get_objectspec_by_name("Fine")->get_nvarspecs(), 1);
    // A longer cycle is reported from the spec that was asked for and names its direct base, not
    // the place where the ring closes. Only a spec that inherits itself directly gets the message
    // about inheriting itself.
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
        EXPECT_TRUE(iswzwarn(db.parse_objectspec(*db.get_objectspec_by_name(c.spec), nullptr)));
        EXPECT_EQ(dbtest::take_error_text(), c.message);
    }
    // The same ring entered at B names B and C, so the message depends on where parsing starts.
    get_wzerror()->clear_all();
    EXPECT_TRUE(iswzwarn(db.parse_objectspec(*db.get_objectspec_by_name("B"), nullptr)));
    EXPECT_EQ(dbtest::take_error_text(), "Spec Error: B Error in inherited spec C.");
    // Leaves no warning behind in the shared error object for the tests that run after this one.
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
    // The spec is given its id by hand and never added to the database. Applying it straight to
    // the object leaves the object with the id 777, which no look-up in the document can find.
    ghost.set_id(777, WZDateUtils::now(), true);
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    ASSERT_EQ(object->apply_objectspec(ghost), WZErrC_ok);
    ASSERT_EQ(object->get_specid(), 777);
    get_wzerror()->clear_all();
    // The missing spec does not make the pass fail: it returns WZErrC_ok, moves the object to the
    // default spec and leaves the warning in the shared error object, where the test reads it.
    ASSERT_EQ(db.apply_objectspecs(), WZErrC_ok);
    EXPECT_EQ(object->get_specid(), db.default_spec_id());
    EXPECT_EQ(dbtest::take_error_text(), "Object " + std::to_string(object->get_id())
                                             + " names the spec id 777, which does not exist: it now uses the spec "
                                               "\"Default\".");
}

// The built-in specs of a document, the spec file and notes as operations.

TEST(WZDatabaseBuiltInSpecs, ANewDocumentExportsExactlyTheTwoBuiltInSpecs)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const std::string path = wztest::temp_dir() + "/new.specs";
    ASSERT_EQ(doc.db.export_specs(path), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(path), C_NewSpecFile);
    // The new document uses the built-in "TopLevel" without any call to create_default_spec.
    EXPECT_EQ(doc.db.get_specid(), WZDatabase::C_TopLevelSpecId);
}

TEST(WZDatabaseBuiltInSpecs, AnOlderDocumentGainsThemWithoutMovingItsObjects)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    ASSERT_EQ(doc.db.add_note("kept"), WZErrC_ok);
    ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);
    const std::string saved = wztest::read_file(doc.path);
    // The built-ins are neither records of the file nor ids of the counter.
    EXPECT_EQ(saved.find("Default"), std::string::npos) << saved;
    EXPECT_EQ(doc.db.get_undo_operation(), "Add note");

    WZDatabase loaded("T");
    ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
    // The two objects are the database and the note. The built-ins are listed as specs but not as
    // objects, so the note keeps index 1 and id 1.
    EXPECT_EQ(loaded.get_nobjects(), 2);
    EXPECT_EQ(loaded.get_object_by_index(1)->get_id(), 1);
    // The counters agree because the built-ins took no number from either document; new objects
    // get the same ids as they would without them.
    EXPECT_EQ(loaded.get_unique_id(), doc.db.get_unique_id());
    ASSERT_EQ(loaded.get_nobjectspecs(), 2);
    EXPECT_EQ(loaded.get_objectspec_by_index(0)->get_name(), "Default");
    EXPECT_EQ(loaded.get_objectspec_by_index(1)->get_name(), "TopLevel");
    EXPECT_EQ(loaded.get_objectspec_id_for_name("Nothing"), WZDatabase::C_DefaultSpecId);
    // Having the built-ins is not a change to the document, so opening an older file does not ask
    // for a save.
    EXPECT_FALSE(loaded.needs_save());
}

// A load lists the built-ins ahead of the stored specs, in the order a full
// rebuild of the containers gives; so does a built-in that comes back once
// the stored spec of its name is gone, and a deleted spec is not listed.
TEST(WZDatabaseBuiltInSpecs, ALoadListsThemAheadOfTheStoredSpecsAsARebuildDoes)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    add_spec(doc.db, "Mine", "");
    add_spec(doc.db, "Yours", "");
    const int goneId = add_spec(doc.db, "Gone", "")->get_id();
    add_spec(doc.db, "Last", "");
    ASSERT_EQ(doc.db.save(true, false, false), WZErrC_ok);

    WZDatabase loaded("T");
    ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
    // Reads the names by registry index, so the comparisons cover the order of the specs as well
    // as which ones are listed.
    const auto names = [](const WZDatabase& db) {
        std::vector<std::string> listed;
        for (int i = 0; i < db.get_nobjectspecs(); ++i)
            listed.push_back(db.get_objectspec_by_index(i)->get_name());
        return listed;
    };
    std::vector<std::string> expected = {"Default", "TopLevel", "Mine", "Yours", "Gone", "Last"};
    EXPECT_EQ(names(loaded), expected);
    // The rebuild has to give the list the load gave. If the two differed, spec indexes would
    // depend on which of them ran last.
    ASSERT_EQ(loaded.resolve_containers(), WZErrC_ok);
    EXPECT_EQ(names(loaded), expected);

    // "TopLevel" stored and then taken back in the document: the built-in
    // returns ahead of the stored specs, and the one deleted before stays out.
    WZDatabase& db = doc.db;
    // The deletion comes before the change to "TopLevel", so the single undo below takes back only
    // that change and "Gone" stays deleted.
    ASSERT_EQ(db.delete_objectspec(goneId), WZErrC_ok);
    WZObjectSpec* top = db.get_objectspec_by_name("TopLevel");
    // Changing the text turns the built-in into a stored spec, which the next check confirms by
    // looking it up again by name.
    ASSERT_EQ(db.set_spec_text(top, top->get_text() + "# mine\n"), WZErrC_ok);
    ASSERT_FALSE(db.is_builtin_spec(*db.get_objectspec_by_name("TopLevel")));
    ASSERT_EQ(db.undo(), WZErrC_ok);
    ASSERT_TRUE(db.is_builtin_spec(*db.get_objectspec_by_name("TopLevel")));
    expected = {"Default", "TopLevel", "Mine", "Yours", "Last"};
    EXPECT_EQ(names(db), expected);
    ASSERT_EQ(db.resolve_containers(), WZErrC_ok);
    EXPECT_EQ(names(db), expected);
}

TEST(WZDatabaseBuiltInSpecs, ChangingOneStoresItAndEveryReferenceFollows)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    WZDatabase& db = doc.db;
    WZObjectSpec* top = db.get_objectspec_by_name("TopLevel");
    ASSERT_NE(top, nullptr);
    const std::string text = top->get_text() + "# mine\n";
    ASSERT_EQ(db.set_spec_text(top, text), WZErrC_ok);
    ASSERT_NE(top, nullptr);
    // Ids of stored specs lie below the ids of the built-ins. After the call, top stands for the
    // stored spec, so its id must be under C_DefaultSpecId.
    EXPECT_LT(top->get_id(), WZDatabase::C_DefaultSpecId);
    EXPECT_EQ(db.get_specid(), top->get_id());
    // The operation is named as an addition, since the document had no record of this spec before
    // the change.
    EXPECT_EQ(db.get_undo_operation(), "Add objectspec");
    const int storedId = top->get_id();
    // The stored spec and the references moved to it are one operation.
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(db.get_specid(), WZDatabase::C_TopLevelSpecId);
    EXPECT_NE(db.get_objectspec_by_name("TopLevel")->get_text(), text);
    ASSERT_EQ(db.redo(), WZErrC_ok);
    // Looked up again, because a pointer taken before an undo and redo need not point to the spec
    // that is listed afterwards. The id must be the same as before the undo, or references to it
    // would lead nowhere.
    top = db.get_objectspec_by_name("TopLevel");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get_id(), storedId);
    EXPECT_EQ(db.get_specid(), storedId);
    ASSERT_EQ(db.save(true, false, false), WZErrC_ok);

    WZDatabase loaded("T");
    ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
    const WZObjectSpec* again = loaded.get_objectspec_by_name("TopLevel");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_text(), text);
    EXPECT_EQ(again->get_id(), top->get_id());
    EXPECT_EQ(loaded.get_specid(), top->get_id());
    // The stored "TopLevel" takes the place of the built-in one, so the list holds two specs and
    // not three.
    EXPECT_EQ(loaded.get_nobjectspecs(), 2);
}

TEST(WZDatabaseSpecFile, ExportThenImportIntoAnotherDocumentGivesSpecsAndQueriesBack)
{
    wztest::TestClock clock;
    dbtest::Doc from;
    ASSERT_EQ(from.db.import_specs(write_spec_file("{Task\n$<Title> = init();\n}\n")), WZErrC_ok);
    WZQuery* query = from.db.create_query();
    query->set_name("Open tasks");
    query->set_text("Field: Title=T, Value=$<Title>;\n");
    ASSERT_EQ(from.db.add_query(query), WZErrC_ok);
    const std::string path = wztest::temp_dir() + "/all.specs";
    ASSERT_EQ(from.db.export_specs(path), WZErrC_ok);
    const std::string text = wztest::read_file(path);
    // The export puts the built-ins first, then the document's own specs, then the queries.
    // Queries stand between "<" and ">" where specs use braces.
    EXPECT_EQ(text, C_NewSpecFile + C_Separator + "\n{Task\n$<Title> = init();\n}\n" + C_Separator
                        + "\n<Open tasks\nField: Title=T, Value=$<Title>;\n>\n");

    dbtest::Doc to;
    ASSERT_EQ(to.db.import_specs(path), WZErrC_ok);
    const WZObjectSpec* task = to.db.get_objectspec_by_name("Task");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->get_text(), "$<Title> = init();\n");
    const WZQuery* back = to.db.get_query_by_name("Open tasks");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_text(), "Field: Title=T, Value=$<Title>;\n");
    // The same built-ins are no change: they stay built in.
    EXPECT_EQ(to.db.get_nobjectspecs(), 3);
    // The imported file also holds the blocks of the two built-ins. As their text is unchanged, no
    // stored copies are made and the ids stay the built-in ones.
    EXPECT_EQ(to.db.get_objectspec_by_name("Default")->get_id(), WZDatabase::C_DefaultSpecId);

    // Imported again: the existing spec keeps its id and takes the text.
    const int id = task->get_id();
    // The new text replaces the old one as a whole: "Title" is gone, not merged with "Due".
    // Comments inside a block belong to the spec's text and are kept.
    ASSERT_EQ(to.db.import_specs(write_spec_file("{Task\n# kept comment\n$<Due> = init();\n}\n")), WZErrC_ok);
    EXPECT_EQ(to.db.get_objectspec_by_name("Task")->get_id(), id);
    EXPECT_EQ(to.db.get_objectspec_by_name("Task")->get_text(), "# kept comment\n$<Due> = init();\n");
}

TEST(WZDatabaseSpecFile, AnErrorOfFormNamesFileAndLineAndKeepsTheBlocksBeforeIt)
{
    const struct
    {
        const char* name;
        std::string text;
        int line;
        std::string message;
        bool firstKept;
    } cases[] = {
        {"a closing brace outside a block", "# only a comment\n\n}\n", 3,
         "error: Unknown line \"}\" outside spec definition.", false},
        {"a spec without its end", "{First\n}\n{Open\n$<A> = TEXT;\n", 4, "error: Unterminated spec \"Open\"", true},
        {"a spec without a name", "{First\n}\n{  \n}\n", 3, "error: Empty spec name.", true},
        {"a query without a name", "<\n>\n", 1, "error: Empty query name.", false},
        {"a query closed as a spec", "{First\n}\n<Q\nField: Title=T;\n}\n", 5, "error: Extra \"}\" tag.", true},
        {"a spec closed as a query", "{First\n}\n{S\n>\n", 4, "error: Extra \">\" tag.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TestClock clock;
        dbtest::Doc doc;
        const std::string path = write_spec_file(c.text);
        EXPECT_TRUE(iswzwarn(doc.db.import_specs(path)));
        EXPECT_NE(dbtest::take_error_text().find("(" + path + ":" + std::to_string(c.line) + "): " + c.message),
                  std::string::npos);
        // import_specs takes blocks as it reads them, so a complete "First" stays although a later
        // block fails. do_import, tested further down, checks the whole file before it takes
        // anything.
        EXPECT_EQ(doc.db.get_objectspec_by_name("First") != nullptr, c.firstKept);
    }
}

// A pattern of 20 000 nested groups in an imported query overflowed the
// stack in the pattern compiler; it is now a warning of the query, at its
// line of the file, and the text is imported whole.
TEST(WZDatabaseSpecFile, AQueryWhosePatternIsRefusedIsImportedWithItsTextAndWarns)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    // The pattern is 20000 + 1 + 20000 = 40001 characters long, well over the limit of 10000 named
    // in the warning.
    const std::string text = "# first line\nCondition: From=a, Value=v, Regex=\"" + std::string(20000, '(') + "a"
                             + std::string(20000, ')') + "\";\n";
    const std::string path = write_spec_file("<Deep\n" + text + ">\n");
    const int imported = doc.db.import_specs(path);
    // Empties the messages of the import, so the text checked below comes from parsing the query
    // again and not from the import.
    dbtest::take_error_text();
    EXPECT_FALSE(iswzerr(imported));
    WZQuery* query = doc.db.get_query_by_name("Deep");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->get_text(), text);
    EXPECT_TRUE(iswzwarn(query->parse(false, nullptr)));
    EXPECT_NE(dbtest::take_error_text().find(path + ":3: error  Regex refused: The pattern is longer than 10000"),
              std::string::npos);
}

TEST(WZDatabaseSpecFile, CommentsAndTabsOutsideBlocksImportNothing)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    // The text mixes a leading tab, a carriage return, a line of spaces and a last line without a
    // line end; none of them may count as an unknown line. The two specs counted below are the
    // built-ins.
    ASSERT_EQ(doc.db.import_specs(write_spec_file("\t# tabbed comment\r\n\n   \n# last")), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nobjectspecs(), 2);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
}

TEST(WZDatabaseSpecFile, AFileThatDoesNotParseIsRefusedBeforeAnythingIsImported)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    ASSERT_EQ(doc.db.import_specs(write_spec_file("{Base\n$<Title> = init();\n}\n")), WZErrC_ok);
    const std::string good = write_spec_file("{Derived\ninherits Base;\n$<Due> = init();\n}\n");
    // "Derived" inherits "Base", which is in the document but not in the file, so validation has
    // to take the document's own specs into account.
    EXPECT_EQ(doc.db.validate_specfile(good), WZErrC_ok);
    // Validation leaves this document as it was.
    EXPECT_EQ(doc.db.get_objectspec_by_name("Derived"), nullptr);

    // "Other" has no fault of its own, yet it must not arrive either: one spec with a missing base
    // makes do_import refuse the whole file.
    const std::string bad = write_spec_file("{Derived\ninherits Missing;\n}\n{Other\n}\n");
    EXPECT_TRUE(iswzwarn(doc.db.do_import(bad)));
    EXPECT_NE(dbtest::take_error_text().find("Could not find inherited spec name Missing"), std::string::npos);
    EXPECT_EQ(doc.db.get_objectspec_by_name("Derived"), nullptr);
    EXPECT_EQ(doc.db.get_objectspec_by_name("Other"), nullptr);

    ASSERT_EQ(doc.db.do_import(good), WZErrC_ok);
    EXPECT_NE(doc.db.get_objectspec_by_name("Derived"), nullptr);
}

TEST(WZDatabaseSpecFile, AFailedExportLeavesTheEarlierFileWhole)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const std::string path = wztest::temp_dir() + "/kept.specs";
    ASSERT_EQ(doc.db.export_specs(path), WZErrC_ok);
    // The comment of 8000 characters makes the next export far larger than the limit of 1024
    // bytes, so writing it must fail partway.
    ASSERT_EQ(doc.db.import_specs(write_spec_file("{Big\n# " + std::string(8000, 'x') + "\n}\n")), WZErrC_ok);
    {
        // The limit ends with this block, before the file is read back. The first export must
        // still be there in full, so a failed export may not cut short or replace the file already
        // at that path.
        wztest::FileSizeLimit limit(1024);
        EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return doc.db.export_specs(path); })));
    }
    dbtest::take_error_text();
    EXPECT_EQ(wztest::read_file(path), C_NewSpecFile);
}

TEST(WZDatabaseNotes, AddingANoteIsOneOperationUndoneAndRedoneByName)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    WZDatabase& db = doc.db;
    ASSERT_EQ(db.add_note("x"), WZErrC_ok);
    ASSERT_EQ(db.get_nnotes(), 1);
    EXPECT_EQ(db.get_note_no(0)->get_text(), "x");
    EXPECT_EQ(db.get_undo_operation(), "Add note");
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(db.get_nnotes(), 0);
    // One undo leaves nothing more to undo, so adding the note was recorded as a single operation
    // and not as several steps.
    EXPECT_FALSE(db.can_undo());
    EXPECT_EQ(db.get_redo_operation(), "Add note");
    ASSERT_EQ(db.redo(), WZErrC_ok);
    ASSERT_EQ(db.get_nnotes(), 1);
    EXPECT_EQ(db.get_note_no(0)->get_text(), "x");
}

// The note and query registries of a document: look-ups by id, deleting a
// query as one undoable operation, and the note-link setting.

TEST(WZDatabaseRegistry, LookUpsByIdFindOnlyObjectsOfTheirOwnKind)
{
    wztest::TestClock clock;
    RegistryDoc doc;
    ASSERT_GE(doc.noteId, 0);
    ASSERT_GE(doc.queryId, 0);
    struct Row
    {
        const char* name;
        int id;
        bool isNote;
        bool isQuery;
    };
    const Row rows[] = {
        {"a note's id finds the note only", doc.noteId, true, false},
        {"a query's id finds the query only", doc.queryId, false, true},
        {"the database object is neither", 0, false, false},
        {"an id never given is neither", 9999, false, false},
        {"a negative id is neither", -1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both look-ups run for every id. Each returns null for an object of the other kind, so
        // callers need no check of type before they use the result.
        WZDBNote* note = doc.db.get_note_id(row.id);
        WZQuery* query = doc.db.get_query_id(row.id);
        EXPECT_EQ(note != nullptr, row.isNote);
        EXPECT_EQ(query != nullptr, row.isQuery);
        // EXPECT does not stop the test, so the pointer is checked again before it is used.
        if (note) {
            EXPECT_EQ(note->get_id(), row.id);
            EXPECT_EQ(note->get_text(), "remember");
        }
        if (query) {
            EXPECT_EQ(query, doc.db.get_query_by_name("Daily"));
        }
    }
}

TEST(WZDatabaseRegistry, DeletingAQueryIsOneOperationUndoneAndRedoneByName)
{
    wztest::TestClock clock;
    RegistryDoc doc;
    ASSERT_GE(doc.queryId, 0);
    ASSERT_EQ(doc.db.get_nqueries(), 1);

    ASSERT_EQ(doc.db.delete_query(doc.queryId), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
    EXPECT_EQ(doc.db.get_query_by_name("Daily"), nullptr);
    // Deleting takes the query out of the registry and the look-up by name, but the object stays
    // in the document, marked as deleted. That is what allows undo to bring it back under the same
    // id.
    EXPECT_TRUE(is_deleted(doc.db.get_object_by_id(doc.queryId)));
    EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
    // The note stays untouched.
    EXPECT_EQ(dbtest::note_text(doc.db, doc.noteId), "remember");

    // One undo brings the query back whole; the addition before it stays.
    ASSERT_EQ(doc.db.undo(), WZErrC_ok);
    EXPECT_EQ(doc.db.get_redo_operation(), "Delete query");
    EXPECT_EQ(doc.db.get_undo_operation(), "Add query");
    ASSERT_EQ(doc.db.get_nqueries(), 1);
    // Looked up again by its old id: undo has to restore the id as well as the name and text.
    const WZQuery* back = doc.db.get_query_id(doc.queryId);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(is_deleted(back));
    EXPECT_EQ(back->get_name(), "Daily");
    EXPECT_EQ(back->get_text(), "Field: Title=Name, From=name;");

    ASSERT_EQ(doc.db.redo(), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
    EXPECT_TRUE(is_deleted(doc.db.get_object_by_id(doc.queryId)));
    EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
}

TEST(WZDatabaseRegistry, DeletingAQueryTakesAnyObjectIdAndPassesFailuresOn)
{
    wztest::TestClock clock;
    {
        SCOPED_TRACE("a note's id deletes the note under the query's operation");
        RegistryDoc doc;
        // delete_query does not check the kind of object behind the id. Given a note's id it
        // deletes the note, leaves the query alone and still records the operation as "Delete
        // query", so callers must pass the right id themselves.
        ASSERT_EQ(doc.db.delete_query(doc.noteId), WZErrC_ok);
        EXPECT_EQ(dbtest::note_text(doc.db, doc.noteId), "<deleted>");
        EXPECT_EQ(doc.db.get_nnotes(), 0);
        EXPECT_EQ(doc.db.get_nqueries(), 1);
        EXPECT_EQ(doc.db.get_undo_operation(), "Delete query");
    }
    {
        SCOPED_TRACE("an unknown id fails and records nothing");
        RegistryDoc doc;
        // outcome gives the returned code and the error text as a pair, so both can be compared.
        // The latest operation must still be "Add query", since a failed deletion records none.
        const auto result = outcome([&] { return doc.db.delete_query(9999); });
        EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_ObjectIdNotFound);
        EXPECT_EQ(result.second, "Could not delete - Object ID 9999 not found.");
        EXPECT_EQ(doc.db.get_nqueries(), 1);
        EXPECT_EQ(doc.db.get_undo_operation(), "Add query");
    }
    {
        SCOPED_TRACE("a database not loaded refuses");
        // Nothing has been loaded, so the refusal comes before any look-up of the id. The message
        // has two spaces because the file name between them is empty.
        WZDatabase db("T");
        const auto result = outcome([&] { return db.delete_query(1); });
        EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_DatabaseNotLoaded);
        EXPECT_EQ(result.second, "Database file  not loaded.");
    }
}

TEST(WZDatabaseRegistry, NoteLinksSplitAtEveryComma)
{
    struct Row
    {
        const char* name;
        const char* setting;
        std::vector<std::string> links;
    };
    // For "a,,b," the fields are "a", an empty one and "b"; nothing follows the last comma, so no
    // fourth field is made. Positions therefore hold for inner and leading empty fields, but not
    // for one at the end.
    const std::vector<Row> rows = {
        {"no setting gives no link", "", {}},
        {"one link", "http://a", {"http://a"}},
        {"an inner empty field is kept, a trailing one dropped", "a,,b,", {"a", "", "b"}},
        {"a leading empty field is kept", ",a", {"", "a"}},
        {"spaces stay part of the links", " a , b", {" a ", " b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The setting can be written and read on a database that has not been loaded.
        WZDatabase db("T");
        db.set_noteurl(row.setting);
        EXPECT_EQ(db.get_noteurl(), row.setting);
        EXPECT_EQ(db.get_noteurls(), row.links);
    }
}

TEST(WZDatabaseRegistry, NoteLinkSettingMarksAChangeOnlyWhenItDiffersAndIsSaved)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    doc.db.set_noteurl("a,b");
    EXPECT_TRUE(doc.db.needs_save());
    ASSERT_EQ(doc.db.save(false, false, true), WZErrC_ok);
    ASSERT_FALSE(doc.db.needs_save());

    // Setting the same text again right after a save must not mark the document as changed; only
    // the different text below does.
    doc.db.set_noteurl("a,b");
    EXPECT_FALSE(doc.db.needs_save());
    doc.db.set_noteurl("a,c");
    EXPECT_TRUE(doc.db.needs_save());
    ASSERT_EQ(doc.db.save(false, false, true), WZErrC_ok);
    // The document is closed before a second one reads the file, so the value checked comes from
    // what was saved.
    ASSERT_EQ(doc.db.unload(), WZErrC_ok);

    WZDatabase again("T");
    ASSERT_EQ(again.read(doc.path, false, false), WZErrC_ok);
    EXPECT_EQ(again.get_noteurl(), "a,c");
}
