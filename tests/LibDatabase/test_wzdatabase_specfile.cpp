// The built-in specs of a document, the spec file and notes as operations.
//   WZDatabaseBuiltInSpecs - "Default" and "TopLevel" in new and older
//                            documents, and what changing one stores
//   WZDatabaseSpecFile     - export, import, its errors of form, validation
//   WZDatabaseNotes        - a note added as one operation
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Must stay above C_NewSpecFile, which is built from it: objects of one source file are
// initialized in the order of their definitions.
const std::string C_Separator(72, '#');

// The form of a spec file: a separator line, an opening brace with the name, the text of the spec
// as it stands, and a closing brace on its own line. The comparisons are exact, so a change to a
// built-in text or to the layout must be repeated here.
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

// Returns the path so that a test can pass it on and also look for it in an error message.
std::string write_spec_file(const std::string& text)
{
    const std::string path = wztest::temp_dir() + "/specs.txt";
    EXPECT_EQ(wz_write_file(path, text, WZWriteOptions()), WZErrC_ok);
    return path;
}

} // namespace

TEST(WZDatabaseBuiltInSpecs, ANewDocumentExportsExactlyTheTwoBuiltInSpecs)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    const std::string path = wztest::temp_dir() + "/new.specs";
    ASSERT_EQ(doc.db.export_specs(path), WZErrC_ok);
    EXPECT_EQ(wztest::read_file(path), C_NewSpecFile);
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
    // The note is still the latest operation, so the built-in specs left no undo step of their own
    // after it.
    EXPECT_EQ(doc.db.get_undo_operation(), "Add note");

    WZDatabase loaded("T");
    ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
    EXPECT_EQ(loaded.get_nobjects(), 2);
    // Index 1 still has id 1 and the id counter matches that of the saved document, so adding the
    // built-ins on reading used up no object place and no id.
    EXPECT_EQ(loaded.get_object_by_index(1)->get_id(), 1);
    EXPECT_EQ(loaded.get_unique_id(), doc.db.get_unique_id());
    ASSERT_EQ(loaded.get_nobjectspecs(), 2);
    EXPECT_EQ(loaded.get_objectspec_by_index(0)->get_name(), "Default");
    EXPECT_EQ(loaded.get_objectspec_by_index(1)->get_name(), "TopLevel");
    // A name that no spec has gives the id of "Default" rather than an error value.
    EXPECT_EQ(loaded.get_objectspec_id_for_name("Nothing"), WZDatabase::C_DefaultSpecId);
    // Gaining the built-in specs does not count as a change, so merely opening such a document
    // asks for no save.
    EXPECT_FALSE(loaded.needs_save());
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
    // After the call top names the stored spec, with an id below C_DefaultSpecId. The document's
    // own spec id has to match it, or the document would still refer to the built-in one.
    EXPECT_LT(top->get_id(), WZDatabase::C_DefaultSpecId);
    EXPECT_EQ(db.get_specid(), top->get_id());
    EXPECT_EQ(db.get_undo_operation(), "Add objectspec");
    // The id is kept as a number, because the undo takes the stored spec away again. For the same
    // reason top is looked up anew after the redo instead of being used across both.
    const int storedId = top->get_id();
    // The stored spec and the references moved to it are one operation.
    ASSERT_EQ(db.undo(), WZErrC_ok);
    EXPECT_EQ(db.get_specid(), WZDatabase::C_TopLevelSpecId);
    EXPECT_NE(db.get_objectspec_by_name("TopLevel")->get_text(), text);
    ASSERT_EQ(db.redo(), WZErrC_ok);
    top = db.get_objectspec_by_name("TopLevel");
    ASSERT_NE(top, nullptr);
    // The redo must give back the very same id, since the document's reference is restored to that
    // number.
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
    // Still two: the stored "TopLevel" replaces the built-in one on reading, and "Default" is
    // supplied as before.
    EXPECT_EQ(loaded.get_nobjectspecs(), 2);
}

TEST(WZDatabaseSpecFile, ExportThenImportIntoAnotherDocumentGivesSpecsAndQueriesBack)
{
    wztest::TestClock clock;
    dbtest::Doc from;
    ASSERT_EQ(from.db.import_specs(write_spec_file("{Task\n$<Title> = init();\n}\n")), WZErrC_ok);
    WZQuery* query = from.db.create_query();
    // Name and text are set before the query is added, so adding it records it complete.
    query->set_name("Open tasks");
    query->set_text("Field: Title=T, Value=$<Title>;\n");
    ASSERT_EQ(from.db.add_query(query), WZErrC_ok);
    const std::string path = wztest::temp_dir() + "/all.specs";
    ASSERT_EQ(from.db.export_specs(path), WZErrC_ok);
    const std::string text = wztest::read_file(path);
    // Specs come first, the built-in ones leading, then the queries. A spec stands between braces
    // and a query between angle brackets, each block has a separator before it, and none follows
    // the last.
    EXPECT_EQ(text, C_NewSpecFile + C_Separator + "\n{Task\n$<Title> = init();\n}\n" + C_Separator
                        + "\n<Open tasks\nField: Title=T, Value=$<Title>;\n>\n");

    dbtest::Doc to;
    ASSERT_EQ(to.db.import_specs(path), WZErrC_ok);
    const WZObjectSpec* task = to.db.get_objectspec_by_name("Task");
    ASSERT_NE(task, nullptr);
    // The text is what stands between the brace lines, including its final line feed, so an export
    // followed by an import does not change it.
    EXPECT_EQ(task->get_text(), "$<Title> = init();\n");
    const WZQuery* back = to.db.get_query_by_name("Open tasks");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_text(), "Field: Title=T, Value=$<Title>;\n");
    // The same built-ins are no change: they stay built in.
    EXPECT_EQ(to.db.get_nobjectspecs(), 3);
    EXPECT_EQ(to.db.get_objectspec_by_name("Default")->get_id(), WZDatabase::C_DefaultSpecId);

    // Imported again: the existing spec keeps its id and takes the text.
    const int id = task->get_id();
    ASSERT_EQ(to.db.import_specs(write_spec_file("{Task\n# kept comment\n$<Due> = init();\n}\n")), WZErrC_ok);
    EXPECT_EQ(to.db.get_objectspec_by_name("Task")->get_id(), id);
    // An import replaces the text of an existing spec: "Title" is gone and nothing is appended. A
    // comment line inside a block belongs to the text and is kept.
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
        // Whether "First" must exist afterwards. Blocks completed before the fault stay imported,
        // so a failed import_specs can leave part of a file in the document.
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
        EXPECT_EQ(doc.db.get_objectspec_by_name("First") != nullptr, c.firstKept);
    }
}

TEST(WZDatabaseSpecFile, CommentsAndTabsOutsideBlocksImportNothing)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    // Four edge cases in one text: a tab before the comment sign, a carriage return before the
    // line feed, a line of blanks, and a last line without a line feed.
    ASSERT_EQ(doc.db.import_specs(write_spec_file("\t# tabbed comment\r\n\n   \n# last")), WZErrC_ok);
    EXPECT_EQ(doc.db.get_nobjectspecs(), 2);
    EXPECT_EQ(doc.db.get_nqueries(), 0);
}

TEST(WZDatabaseSpecFile, AFileThatDoesNotParseIsRefusedBeforeAnythingIsImported)
{
    wztest::TestClock clock;
    dbtest::Doc doc;
    // "Base" is in the document but not in the file checked next, so validation has to resolve
    // inherited names against the specs of the document as well.
    ASSERT_EQ(doc.db.import_specs(write_spec_file("{Base\n$<Title> = init();\n}\n")), WZErrC_ok);
    const std::string good = write_spec_file("{Derived\ninherits Base;\n$<Due> = init();\n}\n");
    EXPECT_EQ(doc.db.validate_specfile(good), WZErrC_ok);
    // Validation leaves this document as it was.
    EXPECT_EQ(doc.db.get_objectspec_by_name("Derived"), nullptr);

    const std::string bad = write_spec_file("{Derived\ninherits Missing;\n}\n{Other\n}\n");
    // do_import refuses the file as a whole, where import_specs would keep the blocks before an
    // error of form. "Other" has no fault of its own and is still not imported.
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
    // The comment of 8000 characters makes the next export far larger than the limit of 1024 set
    // below, so that export has to fail while writing.
    ASSERT_EQ(doc.db.import_specs(write_spec_file("{Big\n# " + std::string(8000, 'x') + "\n}\n")), WZErrC_ok);
    {
        // The limit holds for this block only; it is lifted before the file is read back and
        // compared.
        wztest::FileSizeLimit limit(1024);
        EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return doc.db.export_specs(path); })));
    }
    dbtest::take_error_text();
    // The first export is still there in full, neither cut short nor mixed with the new one, so a
    // failed export costs the user no earlier file.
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
    // The note was the only step on the undo list, so nothing is left to undo, and its name has
    // moved to the redo side.
    EXPECT_FALSE(db.can_undo());
    EXPECT_EQ(db.get_redo_operation(), "Add note");
    ASSERT_EQ(db.redo(), WZErrC_ok);
    ASSERT_EQ(db.get_nnotes(), 1);
    EXPECT_EQ(db.get_note_no(0)->get_text(), "x");
}
