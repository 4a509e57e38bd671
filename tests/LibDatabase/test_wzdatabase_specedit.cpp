// The spec choices of a document and the edit of one spec's source.
//   WZDatabaseSpecChoices - every spec, and the specs a new child may take
//                           under an object (array slots and their heirs)
//   WZDatabaseSpecSource  - a spec made, replaced or extended by name, and
//                           every spec parsed afterwards
//   WZDatabaseSpecEdit    - edit, commit and revert of a spec: the objects
//                           follow, the commit is one undo step, the revert
//                           restores text and parse, and the refusals;
//                           a built-in spec is stored before its edit
#include "LibCore/error/wzerror.h"
#include "LibCore/values/wzidstring.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzlockable.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using dbtest::outcome;

// The names of a choice list, row by row; each row's id must be the id of
// the spec of that name (the empty id for "<None>").
std::vector<std::string> names_of(const WZDatabase& db, const WZIdString& list)
{
    // Each row is checked by name and by id, so a test that compares just the returned names still
    // fails when a row carries the id of another spec.
    std::vector<std::string> names;
    for (int row = 0; row < list.size(); ++row) {
        const std::string name = list.get_row_name(row);
        const WZObjectSpec* spec = db.get_objectspec_by_name(name);
        // A name that finds no spec expects -2 in the first part. That differs from the -1 of the
        // empty id, so a name without a spec cannot pass as "<None>".
        const WZId expected = name == "<None>" ? WZId(-1, -1, -1) : WZId(spec ? spec->get_id() : -2, -1, -1);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_EQ(list.get_row_id(row), expected) << name;
        names.push_back(name);
    }
    return names;
}

// A saved document with a small schema, every spec parsed:
//   Item          a variable "name"
//   Task, Old     inherit Item; Old is defunct
//   Abstract      base-only; Idea inherits it
//   Lone          nothing of its own
//   Holder        array slots of Item, Abstract and Task, a single Lone slot
// and one object of Holder and one of Task.
struct SchemaDoc : dbtest::Doc
{
    // Bases are added before their heirs, and the parse runs once all seven texts are in. The
    // order of these calls is also the order in which the tests below expect the specs to be
    // listed.
    SchemaDoc()
    {
        add("Item", "$<name> = init(\"\");\n");
        add("Task", "inherits Item;\n");
        add("Old", "inherits Item;\ndefunct;\n");
        add("Abstract", "baseOnly;\n");
        add("Idea", "inherits Abstract;\n");
        add("Lone", "");
        add("Holder", "$[Items] = ${Item}[];\n$[Single] = ${Lone}[-];\n$[Ideas] = ${Abstract}[];\n"
                      "$[More] = ${Task}[];\n");
        EXPECT_EQ(db.parse_objectspecs(false), WZErrC_ok);
        // The objects come after the parse, so the specs applied to them already have their
        // variables and slots.
        holder = object_of("Holder");
        task = object_of("Task");
    }
    void add(const std::string& name, const std::string& text)
    {
        // The spec goes to the database as a raw pointer and is not deleted here. Adding does not
        // parse it: it has no variables until a parse runs, which a test below relies on.
        WZObjectSpec* spec = new WZObjectSpec(name);
        spec->set_text(text);
        EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    }
    int object_of(const std::string& specName)
    {
        // The new object is taken from the last index, so this needs add_objects to append. Its id
        // is returned rather than its pointer, and has_var looks the object up again on each call,
        // also after an undo or a redo.
        dbtest::add_objects(db, 1);
        WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
        EXPECT_EQ(db.apply_objectspec_to_db(object, db.get_objectspec_by_name(specName)->get_id(), false), WZErrC_ok);
        return object->get_id();
    }
    // The name must exist, since the result of the lookup is dereferenced unchecked.
    WZObjectSpec& spec(const std::string& name) { return *db.get_objectspec_by_name(name); }
    bool has_var(int id, const std::string& tag) const
    {
        // An id of no object gives false, the same answer as an object without the variable.
        const WZDBObject* object = db.get_object_by_id(id);
        return object != nullptr && object->get_var_by_tag(tag, false) != nullptr;
    }
    // Both ids are -1 until the constructor body has made the objects. The revert test picks one
    // of them through a pointer to member.
    int holder = -1;
    int task = -1;
};

} // namespace

TEST(WZDatabaseSpecChoices, EverySpecIsListedInContainerOrderWithNoneFirstWhenAsked)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    // The two built-in specs lead, then the seven of SchemaDoc follow in the order they were
    // added. The defunct "Old" and the base-only "Abstract" are in this list, though
    // get_allowable_specs leaves them out.
    const std::vector<std::string> all = {"Default",  "TopLevel", "Item", "Task",  "Old",
                                          "Abstract", "Idea",     "Lone", "Holder"};
    EXPECT_EQ(names_of(doc.db, doc.db.get_specs(false)), all);
    std::vector<std::string> withNone = {"<None>"};
    withNone.insert(withNone.end(), all.begin(), all.end());
    EXPECT_EQ(names_of(doc.db, doc.db.get_specs(true)), withNone);

    // A deleted spec is no choice any more.
    ASSERT_EQ(doc.db.delete_objectspec(doc.spec("Old").get_id()), WZErrC_ok);
    // Nine specs less one leaves eight. The size shows that one row went, and the empty id on the
    // next line shows that it was "Old".
    EXPECT_EQ(doc.db.get_specs(false).size(), static_cast<int>(all.size()) - 1);
    EXPECT_EQ(doc.db.get_specs(false).get_name_id("Old"), WZId::C_Empty);
}

TEST(WZDatabaseSpecChoices, ANewChildMayTakeTheSpecsOfTheArraySlotsAndTheirHeirs)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    // No spec is applied to this object, which makes it the case of an object without one.
    dbtest::add_objects(doc.db, 1);
    const int bare = doc.db.get_object_by_index(doc.db.get_nobjects() - 1)->get_id();
    // How the slots of "Holder" give three names: Items gives Item and its heir Task, while Old is
    // defunct; Single is no array and gives nothing; Ideas gives Idea, since Abstract is
    // base-only; More gives Task, which is already there. The result is Item, Task, Idea, in the
    // order of first appearance.
    const struct
    {
        const char* name;
        int id;
        bool withNone;
        std::vector<std::string> names;
    } cases[] = {
        {"array slots in order with their heirs; no base-only, defunct, repeat or single slot",
         doc.holder,
         false,
         {"Item", "Task", "Idea"}},
        {"<None> heads the list when asked", doc.holder, true, {"<None>", "Item", "Task", "Idea"}},
        {"a spec without array slots offers only <None>", doc.task, true, {"<None>"}},
        {"the database object takes the default objects at the top level", 0, false, {"Default"}},
        {"an object without a spec offers nothing, not even <None>", bare, true, {}},
        {"an id of no object offers nothing", 9999, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names_of(doc.db, doc.db.get_allowable_specs(c.id, c.withNone)), c.names);
    }
}

TEST(WZDatabaseSpecChoices, ASlotWhoseSpecIsMissingOffersNothingAndTheOthersStillCount)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    WZObjectSpec& holder = doc.spec("Holder");
    // The unresolved slot stands before the good one, so a walk over the slots that ended at the
    // first missing spec would return an empty list.
    holder.set_text("$[Lost] = ${Nowhere}[];\n$[Items] = ${Task}[];\n");
    // The slot's spec name stays unresolved: the parse stops there.
    EXPECT_TRUE(iswzwarn(doc.db.parse_objectspec(holder, nullptr)));
    dbtest::take_error_text();
    // Lost adds nothing and Items adds Task, which has no heirs in this schema. The slots
    // therefore stay usable although the parse ended with a warning.
    EXPECT_EQ(names_of(doc.db, doc.db.get_allowable_specs(doc.holder, false)), (std::vector<std::string>{"Task"}));
}

TEST(WZDatabaseSpecSource, ASpecIsMadeReplacedOrExtendedByName)
{
    const struct
    {
        const char* name;
        const char* spec;
        const char* text;
        bool replace;
        std::string expected;
    } cases[] = {
        {"a new name makes the spec", "Note", "$<body> = init(\"\");\n", false, "$<body> = init(\"\");\n"},
        {"replace sets the text", "Item", "$<title> = init(\"\");\n", true, "$<title> = init(\"\");\n"},
        {"otherwise the text is appended after a line feed", "Item", "$<title> = init(\"\");\n", false,
         "$<name> = init(\"\");\n\n$<title> = init(\"\");\n"},
        {"the same text is not appended again", "Item", "$<name> = init(\"\");\n", false, "$<name> = init(\"\");\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TestClock clock;
        SchemaDoc doc;
        // The count and the newness are read before the call, because the call itself may add the
        // spec.
        const int count = doc.db.get_nobjectspecs();
        const bool isNew = doc.db.get_objectspec_by_name(c.spec) == nullptr;
        // Errors left from building the document are cleared, so the check after the call speaks
        // for set_spec_source alone.
        get_wzerror()->clear_all();
        ASSERT_EQ(doc.db.set_spec_source(c.spec, c.text, c.replace), WZErrC_ok);
        EXPECT_FALSE(get_wzerror()->is_error());
        const WZObjectSpec* spec = doc.db.get_objectspec_by_name(c.spec);
        ASSERT_NE(spec, nullptr);
        // In the append case the old text already ends in a line feed and one more is put between,
        // so the two statements are separated by an empty line.
        EXPECT_EQ(spec->get_text(), c.expected);
        EXPECT_EQ(doc.db.get_nobjectspecs(), count + (isNew ? 1 : 0));
        // Parsed at once: the variables of the text are there.
        for (const char* tag : {"name", "title", "body"}) {
            // A variable must exist exactly when its tag occurs in the expected text. After the
            // replace case "title" is there and "name" must be gone, so variables of the old text
            // may not survive the new parse.
            EXPECT_EQ(spec->get_varspec_by_name(tag) != nullptr, c.expected.find(tag) != std::string::npos) << tag;
        }
        if (isNew) {
            EXPECT_EQ(doc.db.get_undo_operation(), "Add objectspec");
        }
    }
}

TEST(WZDatabaseSpecSource, EverySpecIsParsedAndAFaultySpecOnlyLeavesItsWarning)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    // Added unparsed, after the faulty one in container order.
    doc.add("Later", "$<due> = init(\"\");\n");
    // This has to hold before the call: if "Later" were already parsed, finding its variable at
    // the end would prove nothing.
    ASSERT_EQ(doc.spec("Later").get_nvarspecs(), 0);
    // outcome gives the returned code and the error text as a pair. The code stays WZErrC_ok for
    // the faulty "Task", so a caller learns of the fault from the text alone.
    const auto result = outcome([&] { return doc.db.set_spec_source("Task", "inherits Missing;\n", true); });
    EXPECT_EQ(result.first, WZErrC_ok);
    EXPECT_EQ(result.second, "Spec Inheritance Error: Task Could not find inherited spec name Missing.");
    // "Later" stands behind "Task", so the parse went on past the spec that failed.
    EXPECT_NE(doc.spec("Later").get_varspec_by_name("due"), nullptr);
}

TEST(WZDatabaseSpecSource, ABuiltInSpecThatIsGivenATextIsSavedWithIt)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const std::string text = "# mine\n$[Object] = ${Default}[];\n";
    ASSERT_EQ(doc.db.set_spec_source(WZDatabase::C_TopLevelSpecName, text, true), WZErrC_ok);
    // A new document refers to C_TopLevelSpecId. Once the spec has a text of its own it is stored
    // under an id below C_DefaultSpecId, and the document's reference has moved to that id.
    EXPECT_LT(doc.db.get_specid(), WZDatabase::C_DefaultSpecId);
    ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);

    WZDatabase loaded("T");
    ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
    const WZObjectSpec* top = loaded.get_objectspec_by_name(WZDatabase::C_TopLevelSpecName);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get_text(), text);
    // The count stays at two: the stored "TopLevel" takes the place of the built-in one on reading
    // instead of standing beside it.
    EXPECT_EQ(loaded.get_nobjectspecs(), 2);
}

TEST(WZDatabaseSpecEdit, ACommittedEditReachesTheObjectsAndIsOneUndoStep)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    WZDatabase& db = doc.db;
    const int itemId = doc.spec("Item").get_id();
    const std::string oldText = doc.spec("Item").get_text();
    const std::string newText = oldText + "$<due> = init(\"\");\n";
    // The file on disk now holds the old text. The new text read back at the end of the test can
    // therefore come only from the journal.
    ASSERT_EQ(db.save(false, false, false), WZErrC_ok);

    // The second argument is the lock id, which the spec reports until the edit ends. The order
    // from here matters: edit, set the text, parse, commit. The commit applies the specs as last
    // parsed, so a text left unparsed would not give the objects its variables.
    ASSERT_EQ(db.edit_objectspec(itemId, 7), WZErrC_ok);
    EXPECT_TRUE(db.object_edited());
    EXPECT_EQ(doc.spec("Item").get_lock_id(), 7);
    doc.spec("Item").set_text(newText);
    ASSERT_EQ(db.parse_objectspecs(false), WZErrC_ok);
    ASSERT_EQ(db.commit_objectspec(itemId), WZErrC_ok);
    // The heir's object follows its base's new variable; the edit is over.
    EXPECT_TRUE(doc.has_var(doc.task, "due"));
    EXPECT_FALSE(db.object_edited());
    EXPECT_EQ(db.get_undo_operation(), "Edit objectspec");

    // A single undo takes back both the text of the spec and the variable that the commit gave to
    // the object of "Task". The redo brings both again.
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(doc.spec("Item").get_text(), oldText);
    EXPECT_FALSE(doc.has_var(doc.task, "due"));
    ASSERT_EQ(db.redo(), WZErrC_ok);
    EXPECT_EQ(doc.spec("Item").get_text(), newText);
    EXPECT_TRUE(doc.has_var(doc.task, "due"));

    // The edit was journalled: a crash now loses nothing.
    WZDatabase again("T");
    ASSERT_EQ(again.read(doc.path, /*keepPartial=*/true, /*replayPartial=*/true), WZErrC_ok);
    EXPECT_EQ(again.get_objectspec_by_name("Item")->get_text(), newText);
}

TEST(WZDatabaseSpecEdit, AnEditOfABuiltInSpecIsJournalledSavedAndUndone)
{
    // Each built-in spec gets a document of its own, because the edit replaces the built-in with a
    // stored spec and the next round needs an untouched one.
    for (const dbtest::BuiltInSpec& c : dbtest::C_BuiltInSpecs) {
        SCOPED_TRACE(c.name);
        wztest::TestClock clock;
        SchemaDoc doc;
        WZDatabase& db = doc.db;
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        // The lookup by the built-in id works only before the edit is taken to store the spec, so
        // the old text is copied out here.
        const WZObjectSpec* builtIn = db.get_objectspec_by_id(c.id);
        ASSERT_NE(builtIn, nullptr);
        ASSERT_EQ(builtIn->get_name(), c.name);
        const std::string oldText = builtIn->get_text();
        const std::string newText = oldText + "# edited\n";

        // The caller keeps the id it began with, to the end of the edit.
        ASSERT_EQ(db.edit_objectspec(c.id, -1), WZErrC_ok);
        WZObjectSpec& spec = doc.spec(c.name);
        // Opening the edit is what stores the spec. It is fetched by name just before, since its
        // id is no longer c.id, and the commit below must still find it when given c.id.
        EXPECT_LT(spec.get_id(), WZDatabase::C_DefaultSpecId);
        EXPECT_TRUE(spec.is_edited());
        spec.set_text(newText);
        ASSERT_EQ(db.parse_objectspecs(false), WZErrC_ok);
        ASSERT_EQ(db.commit_objectspec(c.id), WZErrC_ok);
        EXPECT_FALSE(db.object_edited());
        EXPECT_EQ(db.get_undo_operation(), "Edit objectspec");

        {
            // At this point the file holds the state before the edit, so the new text must come
            // from the replay. The block ends this second database on the same path before db
            // saves there again.
            WZDatabase replayed("T");
            ASSERT_EQ(replayed.read(doc.path, /*keepPartial=*/true, /*replayPartial=*/true), WZErrC_ok);
            EXPECT_EQ(replayed.get_objectspec_by_name(c.name)->get_text(), newText);
        }
        ASSERT_EQ(db.save(false, false, false), WZErrC_ok);
        {
            // This read replays nothing, so the text comes from the saved file. Equal counts show
            // that the stored spec and the built-in one are not both present after loading.
            WZDatabase loaded("T");
            ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
            EXPECT_EQ(loaded.get_objectspec_by_name(c.name)->get_text(), newText);
            EXPECT_EQ(loaded.get_nobjectspecs(), db.get_nobjectspecs());
        }
        // The save in between does not end the undo history: the edit can still be taken back.
        ASSERT_EQ(db.undo(), WZErrC_ok);
        EXPECT_EQ(doc.spec(c.name).get_text(), oldText);
    }
}

TEST(WZDatabaseSpecEdit, ARevertPutsTextParseAndObjectsBackAndRecordsNothing)
{
    const struct
    {
        const char* name;
        const char* spec;
        // The object of that spec, and a variable it has only from the spec.
        int SchemaDoc::*object;
        // Null skips the check for an inherited variable; "Holder" declares slots and no
        // variables.
        const char* tag;
    } cases[] = {
        {"a spec with child slots offers the same children", "Holder", &SchemaDoc::holder, nullptr},
        {"an heir gets its inherited variables back", "Task", &SchemaDoc::task, "name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TestClock clock;
        SchemaDoc doc;
        WZDatabase& db = doc.db;
        WZObjectSpec& spec = doc.spec(c.spec);
        const int specId = spec.get_id();
        const std::string oldText = spec.get_text();
        // These values are noted before the edit opens and are compared one by one after the
        // revert. Text alone would not do, since a revert that left the parse of the trial text in
        // place would still show the old text.
        const int children = spec.get_nchildren();
        const int variables = spec.get_nvarspecs();
        const std::vector<std::string> inherited = spec.get_inherited(false);
        const std::vector<std::string> allowable = names_of(db, db.get_allowable_specs(doc.*c.object, false));

        ASSERT_EQ(db.edit_objectspec(specId, -1), WZErrC_ok);
        // Read after the edit has opened, so the comparison at the end covers the trial and the
        // revert, not the opening itself.
        const std::string operation = db.get_undo_operation();
        spec.set_text(oldText + "$<other> = init(\"\");\n");
        ASSERT_EQ(db.parse_objectspec(spec, nullptr), WZErrC_ok);
        // Applied while the edit is open, as a trial of the new text.
        ASSERT_EQ(db.apply_objectspecs(), WZErrC_ok);
        // The trial must have reached the object, or its missing variable after the revert would
        // prove nothing.
        ASSERT_TRUE(doc.has_var(doc.*c.object, "other"));

        ASSERT_EQ(db.revert_objectspec(specId), WZErrC_ok);
        const WZObjectSpec* back = db.get_objectspec_by_id(specId);
        // The revert restores the spec in place, so a pointer or reference held across it still
        // names the same spec.
        ASSERT_EQ(back, &spec);
        EXPECT_EQ(back->get_text(), oldText);
        EXPECT_FALSE(back->is_edited());
        EXPECT_EQ(back->get_nchildren(), children);
        EXPECT_EQ(back->get_nvarspecs(), variables);
        EXPECT_EQ(back->get_inherited(false), inherited);
        EXPECT_FALSE(doc.has_var(doc.*c.object, "other"));
        if (c.tag != nullptr) {
            // "name" is declared in "Item", not in "Task". The object keeps it only if the
            // inheritance is in force again once the old text is back.
            EXPECT_TRUE(doc.has_var(doc.*c.object, c.tag));
        }
        EXPECT_EQ(names_of(db, db.get_allowable_specs(doc.*c.object, false)), allowable);
        EXPECT_EQ(db.get_undo_operation(), operation);
    }
}

TEST(WZDatabaseSpecEdit, EditCommitAndRevertRefuseWhatTheyCannotDo)
{
    wztest::TestClock clock;
    // A const int with a constant initializer can be read inside the lambdas without a capture.
    // They must stay free of captures to convert to the plain function pointer in the table.
    const int noObject = 9999;
    const struct
    {
        const char* name;
        // The step, given the document and the id of the spec "Item".
        int (*step)(SchemaDoc&, int);
        int code;
        // An empty message means that the expected text contains an id known only once the
        // document exists; it is put together in the loop.
        std::string message;
    } cases[] = {
        {"an edit of no object", [](SchemaDoc& d, int) { return d.db.edit_objectspec(noObject, -1); },
         WZDatabase::WZErrC_ObjectIdNotFound, "Could not edit - Object ID 9999 not found."},
        {"a second edit of a spec being edited",
         [](SchemaDoc& d, int item) {
             // The first edit succeeds with lock id 1, so the second is refused, and the message
             // names the id that asked, 2, not the holder.
             EXPECT_EQ(d.db.edit_objectspec(item, 1), WZErrC_ok);
             return d.db.edit_objectspec(item, 2);
         },
         WZLockable::WZErrC_ObjectLocked, "Could not lock for ID 2"},
        {"a revert of no object", [](SchemaDoc& d, int) { return d.db.revert_objectspec(noObject); },
         WZDatabase::WZErrC_ObjectIdNotFound, "Could not edit - Object ID 9999 not found."},
        {"a revert of a spec not being edited", [](SchemaDoc& d, int item) { return d.db.revert_objectspec(item); },
         WZLockable::WZErrC_ObjectNotLocked, ""},
        {"a revert of an object that is no spec",
         [](SchemaDoc& d, int) {
             // The object is put into edit first, so the refusal cannot be that it is not locked.
             // What fails is finding a spec under its id.
             EXPECT_EQ(d.db.edit_object(d.task, false, -1), WZErrC_ok);
             return d.db.revert_objectspec(d.task);
         },
         WZErrC_NullPointer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemaDoc doc;
        const int item = doc.spec("Item").get_id();
        const auto result = outcome([&] { return c.step(doc, item); });
        EXPECT_EQ(WZErrDetails::compute_code(result.first), c.code);
        // The table's message is used when there is one. Otherwise a WZErrC_NullPointer row names
        // the object of "Task", and the remaining row names the id of "Item" as not locked.
        const std::string message = !c.message.empty() ? c.message
                                    : c.code == WZErrC_NullPointer
                                        ? "Could not locate object spec " + std::to_string(doc.task)
                                        : "The object " + std::to_string(item) + " was not locked.";
        EXPECT_EQ(result.second, message);
    }
    {
        SCOPED_TRACE("a database that is not loaded");
        WZDatabase db("T");
        const auto result = outcome([&] { return db.edit_objectspec(1, -1); });
        EXPECT_EQ(WZErrDetails::compute_code(result.first), WZDatabase::WZErrC_DatabaseNotLoaded);
    }
}

TEST(WZDatabaseSpecEdit, ACommitWithoutAnOpenEditOnlyAppliesTheSpecs)
{
    wztest::TestClock clock;
    SchemaDoc doc;
    // The text is changed directly, with no edit_objectspec before it, so the commit below finds
    // no open edit.
    doc.spec("Item").set_text("$<name> = init(\"\");\n$<due> = init(\"\");\n");
    ASSERT_EQ(doc.db.parse_objectspecs(false), WZErrC_ok);
    const std::string operation = doc.db.get_undo_operation();
    ASSERT_EQ(doc.db.commit_objectspec(doc.spec("Item").get_id()), WZErrC_ok);
    // The commit is given the id of "Item", yet the object of its heir "Task" gains the variable.
    // The undo operation staying the same shows that no step was recorded for it.
    EXPECT_TRUE(doc.has_var(doc.task, "due"));
    EXPECT_EQ(doc.db.get_undo_operation(), operation);
    // An id that names no spec applies them all the same.
    EXPECT_EQ(doc.db.commit_objectspec(9999), WZErrC_ok);
}
