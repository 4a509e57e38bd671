// Whole documents written out and merged into another one.
//   WZDatabaseExport - to a file under another type, into a text, and a
//                      failed export that leaves the earlier file
//   WZDatabaseImport - objects, links, specs and queries under fresh ids;
//                      clashing spec names; what is refused or never run
//   WZDatabaseImportClipboard - the spec an object without one is pasted
//                      with, for new and imported objects alike
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbclipboard.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string C_ThingText = "$<size> = init(\"1\");\n";

WZObjectSpec* add_spec(WZDatabase& db, const std::string& name, const std::string& text)
{
    auto* spec = new WZObjectSpec(name);
    spec->set_text(text);
    EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    EXPECT_EQ(db.parse_objectspec(*spec, nullptr), WZErrC_ok);
    return spec;
}

dbtest::Box* add_box(WZDatabase& db, WZDBObject* parent, int specId)
{
    auto* box = new dbtest::Box();
    EXPECT_EQ(db.add_object(box, parent, "K", "m", specId, "", -1), WZErrC_ok);
    return box;
}

// A document to import: a spec "Thing", a query, a top-level box of that
// spec holding a plain box (and a deleted one), and a second top-level box
// linking to the child. Exported to `file`.
struct Source : dbtest::BoxDoc
{
    Source()
    {
        thing = add_spec(db, "Thing", C_ThingText);
        WZQuery* query = db.create_query();
        query->set_name("Daily");
        query->set_text("Field: Title=Name, From=name;");
        EXPECT_EQ(db.add_query(query), WZErrC_ok);
        dbtest::Box* top = add_box(db, &db, thing->get_id());
        dbtest::Box* child = add_box(db, top, -1);
        dbtest::Box* linking = add_box(db, &db, -1);
        linking->add_link(child->get_id(), "see");
        EXPECT_EQ(db.delete_object(add_box(db, top, -1)->get_id(), ""), WZErrC_ok);
        EXPECT_EQ(db.complete_operation("Fill"), WZErrC_ok);
        file = wztest::temp_dir() + "/export.zavozar";
        EXPECT_EQ(db.export_db(file, nullptr, false, ""), WZErrC_ok);
    }
    WZObjectSpec* thing = nullptr;
    std::string file;
};

// The living (or else the deleted) boxes of a document, in index order.
std::vector<dbtest::Box*> boxes_of(const WZDatabase& db, bool deleted = false)
{
    std::vector<dbtest::Box*> found;
    for (int i = 1; i < db.get_nobjects(); ++i)
        if (auto* box = dynamic_cast<dbtest::Box*>(db.get_object_by_index(i)))
            if ((box->get_obj_state() == WZDBObject::E_Deleted) == deleted)
                found.push_back(box);
    return found;
}

std::vector<std::string> spec_names(const WZDatabase& db)
{
    std::vector<std::string> names;
    for (int i = 0; i < db.get_nobjectspecs(); ++i)
        names.push_back(db.get_objectspec_by_index(i)->get_name());
    return names;
}

// Checks that three boxes arrived from the source as it was built: the
// first of "Thing" at the top with the second below it, the third at the
// top linking to the second.
void expect_source_boxes(const WZDatabase& db, const std::vector<dbtest::Box*>& three)
{
    ASSERT_EQ(three.size(), 3u);
    const WZObjectSpec* thing = db.get_objectspec_by_id(three[0]->get_specid());
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->get_name(), "Thing");
    EXPECT_EQ(three[0]->get_parent_id(), db.get_id());
    EXPECT_EQ(three[1]->get_parent(), three[0]);
    EXPECT_EQ(three[2]->get_parent_id(), db.get_id());
    ASSERT_EQ(three[2]->get_all_links().size(), 1u);
    EXPECT_EQ(three[2]->get_all_links()[0].get_id(), three[1]->get_id());
    for (const dbtest::Box* box : three)
        EXPECT_EQ(box->get_database(), &db);
}

} // namespace

// ---------------------------------------------------------------- export

TEST(WZDatabaseExport, AFileCarriesTheGivenTypeAndTheTextIsTheWholeDatabase)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    dbtest::add_note(doc.db, "kept", "Add note");
    const std::string path = wztest::temp_dir() + "/other.zavozar";
    ASSERT_EQ(doc.db.export_db(path, nullptr, true, "Other"), WZErrC_ok);
    EXPECT_EQ(doc.db.get_app_type(), "T");
    WZDatabase reader("Other");
    ASSERT_EQ(reader.read(path, false, false), WZErrC_ok);
    EXPECT_EQ(reader.get_app_type(), "Other");
    EXPECT_EQ(dbtest::objects_text(reader), dbtest::objects_text(doc.db));

    // Into a text the type is not applied; the text is the full database
    // text, with no journal line.
    std::string text = "untouched";
    ASSERT_EQ(doc.db.export_db("", &text, false, "Other"), WZErrC_ok);
    EXPECT_EQ(text, dbtest::text_of(doc.db));
    EXPECT_EQ(text.find("Transaction"), std::string::npos);
    // No name and no text: nothing is written anywhere.
    EXPECT_EQ(doc.db.export_db("", nullptr, false, ""), WZErrC_ok);
}

TEST(WZDatabaseExport, AFailedExportLeavesTheEarlierFileAndTheOwnType)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/export.zavozar";
    ASSERT_EQ(doc.db.export_db(path, nullptr, false, ""), WZErrC_ok);
    const std::string earlier = wztest::read_file(path);
    for (int i = 0; i < 200; ++i)
        dbtest::add_note(doc.db, std::string(40, 'n'), "");
    {
        wztest::FileSizeLimit limit(earlier.size() + 1024);
        EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return doc.db.export_db(path, nullptr, false, "Other"); })));
    }
    get_wzerror()->clear_all();
    EXPECT_EQ(wztest::read_file(path), earlier);
    EXPECT_EQ(doc.db.get_app_type(), "T");
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files).size(), 1);

    const struct
    {
        const char* name;
        std::string file;
        const char* text;
    } refused[] = {
        {"a folder that does not exist", dir + "/missing/export.zavozar", "Could not create the file "},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return doc.db.export_db(row.file, nullptr, false, ""); })));
        EXPECT_EQ(dbtest::take_error_text().rfind(row.text, 0), 0u);
        EXPECT_FALSE(wz_file_exists(row.file));
    }

    WZDatabase unloaded("T");
    EXPECT_THROW(unloaded.export_db(path, nullptr, false, ""), WZErrDetails);
    EXPECT_EQ(dbtest::take_error_text(), "Database file  not loaded.");
}

// ---------------------------------------------------------------- import

TEST(WZDatabaseImport, ExportThenImportIntoAnEmptyDocumentGivesEverythingBack)
{
    wztest::TestClock clock;
    Source source;
    dbtest::BoxDoc target;
    ASSERT_EQ(target.db.import_db(source.file, nullptr), WZErrC_ok);

    EXPECT_EQ(spec_names(target.db), (std::vector<std::string>{"Default", "TopLevel", "Thing"}));
    EXPECT_EQ(target.db.get_objectspec_by_name("Thing")->get_text(), C_ThingText);
    ASSERT_EQ(target.db.get_nqueries(), 1);
    EXPECT_EQ(target.db.get_query_no(0)->get_name(), "Daily");
    EXPECT_EQ(target.db.get_query_no(0)->get_text(), "Field: Title=Name, From=name;");
    expect_source_boxes(target.db, boxes_of(target.db));
    EXPECT_EQ(target.top.m_object.size(), 2);
    // The deleted record comes along, still deleted, and belongs here.
    const std::vector<dbtest::Box*> deleted = boxes_of(target.db, true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->get_database(), &target.db);
    EXPECT_EQ(target.db.get_object_by_id(deleted[0]->get_id()), deleted[0]);
    EXPECT_TRUE(target.db.needs_save());

    // It is all in the saved document too.
    ASSERT_EQ(target.db.save(false, false, false), WZErrC_ok);
    const std::string before = dbtest::objects_text(target.db);
    ASSERT_EQ(target.db.unload(), WZErrC_ok);
    ASSERT_EQ(target.db.load(target.path, false, "", false, false, false), WZErrC_ok);
    EXPECT_EQ(dbtest::objects_text(target.db), before);
    expect_source_boxes(target.db, boxes_of(target.db));
}

TEST(WZDatabaseImport, ImportingTwiceGivesTwoSetsWithFreshIdsAndNoSecondDefault)
{
    wztest::TestClock clock;
    Source source;
    dbtest::BoxDoc target;
    add_box(target.db, &target.db, -1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Once from the file, once from the exported text.
        std::string text;
        ASSERT_EQ(source.db.export_db("", &text, false, ""), WZErrC_ok);
        ASSERT_EQ(round == 0 ? target.db.import_db(source.file, nullptr) : target.db.import_db("", &text), WZErrC_ok);
    }
    const std::vector<dbtest::Box*> all = boxes_of(target.db);
    ASSERT_EQ(all.size(), 7u);
    std::set<int> ids;
    for (int i = 0; i < target.db.get_nobjects(); ++i)
        EXPECT_TRUE(ids.insert(target.db.get_object_by_index(i)->get_id()).second) << i;
    expect_source_boxes(target.db, {all[1], all[2], all[3]});
    expect_source_boxes(target.db, {all[4], all[5], all[6]});
    EXPECT_EQ(spec_names(target.db), (std::vector<std::string>{"Default", "TopLevel", "Thing"}));
    EXPECT_EQ(target.db.get_nqueries(), 2);
}

TEST(WZDatabaseImport, AClashingSpecGetsZeroAndTheTopLevelTextsAreJoined)
{
    wztest::TestClock clock;
    Source source;
    WZObjectSpec* theirTop = source.db.get_objectspec_by_name("TopLevel");
    ASSERT_EQ(source.db.set_spec_text(theirTop, theirTop->get_text() + "$[Things] = ${Thing}[];\n"), WZErrC_ok);
    ASSERT_EQ(source.db.export_db(source.file, nullptr, false, ""), WZErrC_ok);

    dbtest::BoxDoc target;
    add_spec(target.db, "Thing", "$<other> = init(\"2\");\n");
    add_spec(target.db, "Thing0", "$<taken> = init(\"3\");\n");
    const std::string ourTop = target.db.get_objectspec_by_name("TopLevel")->get_text();
    ASSERT_EQ(target.db.import_db(source.file, nullptr), WZErrC_ok);

    // "Thing0" is taken here, so the incoming "Thing" becomes "Thing1";
    // the built-ins correspond by name and are not copied: the built-in
    // "TopLevel" here becomes a stored spec with the joined text, which
    // names the incoming "Thing" as it is called here.
    EXPECT_EQ(spec_names(target.db), (std::vector<std::string>{"Default", "Thing", "Thing0", "Thing1", "TopLevel"}));
    const std::string theirs = "# Allow Default objects at the top level of the database\n"
                               "$[Object] = ${Default}[];\n"
                               "$[Things] = ${Thing1}[];\n";
    EXPECT_EQ(target.db.get_objectspec_by_name("TopLevel")->get_text(), ourTop + "\n\n" + theirs);
    EXPECT_EQ(target.db.get_objectspec_by_name("Thing1")->get_text(), C_ThingText);
    EXPECT_EQ(target.db.get_specid(), target.db.get_objectspec_by_name("TopLevel")->get_id());
    const std::vector<dbtest::Box*> all = boxes_of(target.db);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->get_specid(), target.db.get_objectspec_by_name("Thing1")->get_id());
}

// The built-in specs of an imported document correspond to the ones here
// whatever their texts: neither is copied, however often the document
// comes in, and a changed "TopLevel" is joined to the one here once.
TEST(WZDatabaseImport, ChangedBuiltInSpecsAreNeverCopiedAndJoinedOnce)
{
    wztest::TestClock clock;
    const std::string extra = "$<colour> = init(\"red\");\n";
    const struct
    {
        const char* name;
        bool top;
        bool def;
    } rows[] = {
        {"TopLevel changed", true, false},
        {"Default changed", false, true},
        {"both changed", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dbtest::BoxDoc source;
        for (const std::string& name : {std::string("TopLevel"), std::string("Default")}) {
            if ((name == "TopLevel" && !row.top) || (name == "Default" && !row.def))
                continue;
            WZObjectSpec* spec = source.db.get_objectspec_by_name(name);
            ASSERT_EQ(source.db.set_spec_text(spec, spec->get_text() + extra), WZErrC_ok);
        }
        add_box(source.db, &source.db, -1);
        ASSERT_EQ(source.db.apply_objectspecs(), WZErrC_ok);
        const std::string theirTop = source.db.get_objectspec_by_name("TopLevel")->get_text();
        std::string text;
        ASSERT_EQ(source.db.export_db("", &text, false, ""), WZErrC_ok);

        dbtest::BoxDoc target;
        const std::string ourTop = target.db.get_objectspec_by_name("TopLevel")->get_text();
        const std::string ourDefault = target.db.get_objectspec_by_name("Default")->get_text();
        for (int round = 0; round < 2; ++round)
            ASSERT_EQ(target.db.import_db("", &text), WZErrC_ok) << round;

        EXPECT_EQ(spec_names(target.db), (std::vector<std::string>{"Default", "TopLevel"}));
        EXPECT_EQ(target.db.get_objectspec_by_name("TopLevel")->get_text(),
                  row.top ? ourTop + "\n\n" + theirTop : ourTop);
        EXPECT_EQ(target.db.get_objectspec_by_name("Default")->get_text(), ourDefault);
        // Objects of their "Default" are objects of ours (a built-in that
        // was never stored reaches here as no spec, which applying gives).
        ASSERT_EQ(target.db.apply_objectspecs(), WZErrC_ok);
        EXPECT_EQ(spec_names(target.db), (std::vector<std::string>{"Default", "TopLevel"}));
        const std::vector<dbtest::Box*> all = boxes_of(target.db);
        ASSERT_EQ(all.size(), 2u);
        for (const dbtest::Box* box : all)
            EXPECT_EQ(box->get_specid(), target.db.default_spec_id());
        EXPECT_EQ(target.db.get_specid(), target.db.get_objectspec_by_name("TopLevel")->get_id());
    }
}

TEST(WZDatabaseImport, ASpecOfTheSameTextIsCopiedWhenASpecItNamesDiffers)
{
    wztest::TestClock clock;
    const struct
    {
        const char* name;
        std::string holder;
        std::string theirItem;
        std::vector<std::string> specs;
        std::string copied; // the text of "Holder0", when made
    } rows[] = {
        {"inherited",
         "inherits Item;\n",
         "$<a> = init(\"1\");\n",
         {"Default", "TopLevel", "Item", "Holder", "Item0", "Holder0"},
         "inherits Item0;\n"},
        {"member of a slot",
         "$[Items] = ${Item}[];\n",
         "$<a> = init(\"1\");\n",
         {"Default", "TopLevel", "Item", "Holder", "Item0", "Holder0"},
         "$[Items] = ${Item0}[];\n"},
        {"default of a slot",
         "$[Items] = ${Default=Item}[];\n",
         "$<a> = init(\"1\");\n",
         {"Default", "TopLevel", "Item", "Holder", "Item0", "Holder0"},
         "$[Items] = ${Default=Item}[];\n"},
        {"the same on both sides",
         "inherits Item;\n",
         "$<b> = init(\"2\");\n",
         {"Default", "TopLevel", "Item", "Holder"},
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dbtest::Doc source;
        add_spec(source.db, "Item", row.theirItem);
        add_spec(source.db, "Holder", row.holder);
        std::string text;
        ASSERT_EQ(source.db.export_db("", &text, false, ""), WZErrC_ok);

        dbtest::Doc target;
        add_spec(target.db, "Item", "$<b> = init(\"2\");\n");
        add_spec(target.db, "Holder", row.holder);
        ASSERT_EQ(target.db.import_db("", &text), WZErrC_ok);
        EXPECT_EQ(spec_names(target.db), row.specs);
        EXPECT_EQ(target.db.get_objectspec_by_name("Holder")->get_text(), row.holder);
        if (!row.copied.empty())
            EXPECT_EQ(target.db.get_objectspec_by_name("Holder0")->get_text(), row.copied);
    }
}

TEST(WZDatabaseImport, AReferenceToARecordNotInTheFileNamesNothingHere)
{
    wztest::TestClock clock;
    // A link to an id the file does not hold (a record dropped, a file put
    // together by hand): kept as it was, it would name whatever object has
    // that id here.
    dbtest::BoxDoc source;
    dbtest::Box* linking = add_box(source.db, &source.db, -1);
    linking->add_link(2, "see");
    std::string text;
    ASSERT_EQ(source.db.export_db("", &text, false, ""), WZErrC_ok);

    dbtest::BoxDoc target;
    add_box(target.db, &target.db, -1);
    add_box(target.db, &target.db, -1);
    ASSERT_EQ(target.db.import_db("", &text), WZErrC_ok);
    const std::vector<dbtest::Box*> all = boxes_of(target.db);
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(all[2]->get_all_links().size(), 1u);
    EXPECT_EQ(all[2]->get_all_links()[0].get_id(), -1);
}

TEST(WZDatabaseImport, AnImportedStartupScriptDoesNotRun)
{
    wztest::TestClock clock;
    dbtest::Doc source;
    dbtest::add_objects(source.db, 1);
    WZDBObject* object = source.db.get_object_by_index(1);
    object->add_var(new WZVariable("ran", "no", true));
    object->add_script(new WZDBScript(WZDBObject::C_Trigger + WZDBObject::C_StartupTrigger, "WZSet('ran', 'yes');"));
    const std::string file = wztest::temp_dir() + "/scripted.zavozar";
    ASSERT_EQ(source.db.export_db(file, nullptr, false, ""), WZErrC_ok);

    dbtest::Doc target;
    ASSERT_EQ(target.db.import_db(file, nullptr), WZErrC_ok);
    ASSERT_EQ(target.db.get_nobjects(), 2);
    const WZDBObject* arrived = target.db.get_object_by_index(1);
    ASSERT_NE(arrived->get_script(WZDBObject::C_Trigger + WZDBObject::C_StartupTrigger), nullptr);
    EXPECT_EQ(arrived->get_var_by_tag("ran", false)->get_value(), "no");
}

TEST(WZDatabaseImport, WhatCannotBeReadChangesNothing)
{
    wztest::TestClock clock;
    dbtest::Doc other("Other");
    dbtest::add_objects(other.db, 2);
    ASSERT_EQ(other.db.save(false, false, false), WZErrC_ok);
    const std::string dir = wztest::temp_dir();
    wztest::write_file(dir + "/not-a-database", "hello\n");
    const std::string notText = "not a database\n";

    dbtest::Doc target;
    dbtest::add_objects(target.db, 1);
    const std::string before = dbtest::text_of(target.db);
    const int nextId = target.db.next_id();
    const struct
    {
        const char* name;
        std::string file;
        const std::string* text;
    } rows[] = {
        {"another application's document", other.path, nullptr},
        {"a missing file", dir + "/missing.zavozar", nullptr},
        {"a file that is no database", dir + "/not-a-database", nullptr},
        {"a text that is no database", "", &notText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return target.db.import_db(row.file, row.text); })));
        get_wzerror()->clear_all();
        EXPECT_EQ(dbtest::text_of(target.db), before);
        EXPECT_EQ(target.db.next_id(), nextId);
    }
    // No file and no text: nothing to bring.
    ASSERT_EQ(target.db.import_db("", nullptr), WZErrC_ok);
    EXPECT_EQ(target.db.get_nobjects(), 2);
}

// ---------------------------------------------------------------- clipboard

// The clipboard pastes an object with the spec its spec id names. An object
// added since the specs were last applied has none yet (-1), and an object
// imported from a text without one keeps none; both are refused until the
// specs are applied, which gives them "Default", as an object loaded or
// imported from a file already has it.
TEST(WZDatabaseImportClipboard, ObjectsWithoutASpecArePastedOnceTheSpecsAreApplied)
{
    wztest::TestClock clock;
    dbtest::BoxDoc source;
    add_box(source.db, &source.db, -1);
    std::string text;
    ASSERT_EQ(source.db.export_db("", &text, false, ""), WZErrC_ok);

    dbtest::BoxDoc target;
    dbtest::Box* added = add_box(target.db, &target.db, -1);
    dbtest::Box* shelf = add_box(target.db, &target.db, -1);
    ASSERT_EQ(target.db.import_db("", &text), WZErrC_ok);
    dbtest::Box* imported = boxes_of(target.db).back();
    ASSERT_NE(imported, shelf);

    class Clip : public WZDBClipboard
    {
    public:
        using WZDBClipboard::WZDBClipboard;
        void copy(int id)
        {
            m_id.set_ids({id});
            m_wereCopied = true;
        }
    } clip(target.db);
    for (const dbtest::Box* box : {added, imported}) {
        SCOPED_TRACE(box == added ? "added" : "imported");
        EXPECT_EQ(box->get_specid(), -1);
        clip.copy(box->get_id());
        WZPtrArray<WZDBObject> out;
        EXPECT_THROW(clip.do_paste(shelf, out, "m"), WZErrDetails);
        EXPECT_EQ(dbtest::take_error_text(), "Missing spec or member tag.");
    }
    ASSERT_EQ(target.db.apply_objectspecs(), WZErrC_ok);
    for (const dbtest::Box* box : {added, imported}) {
        SCOPED_TRACE(box == added ? "added" : "imported");
        EXPECT_EQ(box->get_specid(), target.db.default_spec_id());
        clip.copy(box->get_id());
        WZPtrArray<WZDBObject> out;
        ASSERT_EQ(clip.do_paste(shelf, out, "m"), WZErrC_ok);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0]->get_parent(), shelf);
    }
}
