// The schema dialog over a document's specs and queries.
//   List:    specs before queries, each group by name; a spec given at the
//            start is selected with its failing scripts in the results.
//   Build:   "Passed", or the first failing item's message (plain text,
//            no error dialog) with that item selected.
//   Delete:  the specs every document needs, referenced specs and specs in
//            use are refused; an in-use spec with a twin is merged on Yes.
//   Files:   an exported schema imported into an empty document; an export
//            onto a full disk told, the program going on.
//   Close:   after a change asks to apply: Yes applies, No closes, Cancel
//            stays.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/qt/wzspeceditqt.h"
#include "LibDatabase/qt/wzspeclistqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/schematestutil.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QSignalSpy>
#include <QTextBrowser>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// Used for several specs in one document where they should have identical texts; two such specs
// are twins for Delete.
const char* const C_Fine = "$<Title> = init(\"\");\n";
const char* const C_Query = "Field: Title=Name, From=name, Value=v;";

// Gives the position of a row, or -1 when it is missing. A missing row would thus count as lying
// before all others, so a test of order has to rule that out for the row it expects first.
int index_of(const std::vector<std::string>& rows, const std::string& row)
{
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

} // namespace

TEST(WZSpecListQt, ListsSpecsBeforeQueriesEachGroupByName)
{
    schematest::Doc doc;
    // Specs and queries are added against the order of their names, so a list in order of creation
    // would fail.
    doc.spec("Task", C_Fine);
    doc.spec("Contact", C_Fine);
    doc.query("Open", "Field: Title=Name, From=name, Value=v;");
    doc.query("Archive", "Field: Title=Name, From=name, Value=v;");
    WZSpecListQt dialog(doc.db, nullptr);
    ASSERT_EQ(dialog.start(-1), WZErrC_ok);
    const std::vector<std::string> rows = schematest::rows(*dialog.specList);
    // Only the first row needs this check: each later one must lie behind a row at 0 or higher,
    // which a missing row at -1 cannot.
    ASSERT_GE(index_of(rows, "OS: Contact"), 0);
    EXPECT_LT(index_of(rows, "OS: Contact"), index_of(rows, "OS: Task"));
    EXPECT_LT(index_of(rows, "OS: Task"), index_of(rows, "Q: Archive"));
    EXPECT_LT(index_of(rows, "Q: Archive"), index_of(rows, "Q: Open"));
    EXPECT_EQ(rows.back(), "Q: Open");
}

TEST(WZSpecListQt, StartingOnASpecSelectsItAndListsItsFailingScripts)
{
    schematest::Doc doc;
    WZObjectSpec* task = doc.spec("Task",
                                  std::string(C_Fine)
                                      + "@Script Check >\"var a = 1;\n\nvar b = 2;\nthrow 'no <b>date</b>';\"<;\n"
                                        "@Script Fine >\"var c = 3;\"<;\n");
    ASSERT_EQ(task->get_nscripts(), 2);
    WZDBObject* object = doc.object_of(*task);
    // The script is run before the dialog is made, because the dialog lists errors that the
    // scripts already hold. Fine is not run here.
    task->get_script_no(0)->run(*object, false);
    ASSERT_EQ(task->get_script_no(0)->get_error_line(), 4);
    WZSpecListQt dialog(doc.db, nullptr);
    ASSERT_EQ(dialog.start(task->get_id()), WZErrC_ok);
    EXPECT_EQ(dialog.specList->m_selected.first_id(), task->get_id());
    // Compared as a whole, so a line for the script Fine would make it fail.
    EXPECT_EQ(dialog.resultsText->toPlainText().toStdString(),
              "\nTask: Script Check line 4: " + task->get_script_no(0)->get_error_text());
    // The comparison above takes its expected text from the script and would pass if both had lost
    // the tags; this one shows that they are really there.
    EXPECT_NE(dialog.resultsText->toPlainText().toStdString().find("<b>date</b>"), std::string::npos);
    EXPECT_FALSE(dialog.buildBox->isHidden());
}

TEST(WZSpecListQt, BuildShowsPassedOrSelectsTheFirstFailingItem)
{
    // In the second row both the spec and the query are faulty. The message must be the spec's,
    // which shows that specs are built before queries and that the first failure ends the build.
    const struct
    {
        const char* name;
        const char* secondName;
        const char* queryName;
        const char* query;
        const char* failing; // the item selected, "" for none
        const char* message; // the start of the results text
    } cases[] = {
        {"everything passes", "Second", "Open", C_Query, "", "Passed"},
        // Messages quote the item's name: its markup shows as typed.
        {"the second spec fails and ends the build", "<b>Second</b>", "Open", "nonsense;", "Second",
         "The \"<b>Second</b>\" spec name is invalid"},
        {"a failing query is selected", "Second", "<i>Open</i>", "nonsense;", "Open", "<i>Open</i>:1: error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schematest::Doc doc;
        doc.spec("Alpha", C_Fine);
        WZObjectSpec* second = doc.spec(c.secondName, C_Fine);
        WZQuery* query = doc.query(c.queryName, c.query);
        WZSpecListQt dialog(doc.db, nullptr);
        ASSERT_EQ(dialog.start(-1), WZErrC_ok);
        // Watches for error dialogs during the build; the failure belongs in the results box only.
        guitest::ShownErrors shown;
        dialog.build_pressed();
        EXPECT_TRUE(shown.texts().empty());
        const std::string results = dialog.resultsText->toPlainText().toStdString();
        // Compares the beginning only, as the rest of a parser's message is of no interest here.
        EXPECT_EQ(results.rfind(c.message, 0), 0u) << results;
        EXPECT_FALSE(dialog.buildBox->isHidden());
        // The failing column names the role of an item, not its name, which differs from row to
        // row. With neither role the expected selection is -1, that is, none.
        const int expected = std::string(c.failing) == "Second" ? second->get_id()
                             : std::string(c.failing) == "Open" ? query->get_id()
                                                                : -1;
        EXPECT_EQ(dialog.specList->m_selected.first_id(), expected);
        // A selected item must also have its text shown, so the user sees the faulty item beside
        // the message.
        if (expected >= 0) {
            EXPECT_FALSE(dialog.specDetails->toPlainText().isEmpty());
        }
    }
}

TEST(WZSpecListQt, DeleteRefusesWhatTheDocumentStillNeeds)
{
    schematest::Doc doc;
    WZObjectSpec* base = doc.spec("Base", C_Fine);
    // Two heirs, so that the message has to list both, with a comma between them.
    doc.spec("Child", "inherits Base;\n");
    doc.spec("Other", "inherits Base;\n");
    // The additional variable keeps this text different from Base's. With C_Fine alone the two
    // would be twins, and Delete would offer a merge instead of refusing.
    WZObjectSpec* used = doc.spec("Used", C_Fine + std::string("$<Note> = init(\"\");\n"));
    // One object made from the spec is what puts it in use.
    doc.object_of(*used);
    const WZObjectSpec* topLevel = doc.db.get_objectspec_by_name(WZDatabase::C_TopLevelSpecName);
    ASSERT_NE(topLevel, nullptr);
    const struct
    {
        const char* name;
        int id;
        std::string message;
    } cases[] = {
        {"an inherited spec names every heir", base->get_id(),
         "Object spec \"Base\" is referenced in \"Child, Other\" and cannot be deleted."},
        {"TopLevel stays", topLevel->get_id(), "Cannot delete... All databases must have a \"TopLevel\" object spec."},
        {"a spec in use without a twin", used->get_id(),
         "Object spec \"Used\" is in use and cannot be deleted.\nIf the text of this spec is made identical to the "
         "text of another spec, you will be able to merge the two."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own dialog on the same document, which works because no row is allowed
        // to delete anything.
        WZSpecListQt dialog(doc.db, nullptr);
        ASSERT_EQ(dialog.start(c.id), WZErrC_ok);
        const int specs = doc.db.get_nobjectspecs();
        // A refusal is a message with nothing to choose, so "Ok" is the one answer needed.
        overlaytest::Answers answers({"Ok"});
        dialog.delete_pressed();
        guitest::settle();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].title, "Delete Spec");
        EXPECT_EQ(answers.shown()[0].message, c.message);
        EXPECT_EQ(doc.db.get_nobjectspecs(), specs);
        // The dialog reports something to apply after a refused Delete too.
        EXPECT_TRUE(dialog.get_need_apply());
    }
}

TEST(WZSpecListQt, AnInUseSpecWithATwinIsMergedIntoItOnYes)
{
    schematest::Doc doc;
    // Both specs have the same text, which is what makes the second a twin that the first can be
    // merged into.
    WZObjectSpec* first = doc.spec("First", C_Fine);
    WZObjectSpec* twin = doc.spec("Twin", C_Fine);
    // Kept as a number, since the spec object may no longer exist after the merge and must not be
    // read through its pointer.
    const int firstId = first->get_id();
    WZDBObject* object = doc.object_of(*first);
    WZSpecListQt dialog(doc.db, nullptr);
    ASSERT_EQ(dialog.start(firstId), WZErrC_ok);
    overlaytest::Answers answers({"Yes"});
    dialog.delete_pressed();
    guitest::settle();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].message,
              "Object spec \"First\" is in use.\nWould you like to merge to spec \"First\" with the spec \"Twin\"?");
    // The object has to move to the twin's spec; otherwise it would be left with the id of a spec
    // that is gone.
    EXPECT_EQ(object->get_specid(), twin->get_id());
    EXPECT_TRUE(schematest::gone(doc.db.get_objectspec_by_id(firstId)));
    // The list in the open dialog must follow the merge without being started again.
    const std::vector<std::string> rows = schematest::rows(*dialog.specList);
    EXPECT_EQ(index_of(rows, "OS: First"), -1);
    EXPECT_GE(index_of(rows, "OS: Twin"), 0);
}

TEST(WZSpecListQt, AnUnusedSpecOrAQueryIsDeletedOnlyAfterYes)
{
    // A fresh document for each answer, since "Yes" removes both items.
    for (const char* answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        schematest::Doc doc;
        WZObjectSpec* spare = doc.spec("Spare", C_Fine);
        // The id is needed after the deletion, when the pointer may no longer be used.
        const int spareId = spare->get_id();
        const int queryId = doc.query("Open", "Field: Title=Name, From=name, Value=v;")->get_id();
        // A spec that is not in use and a query go the same way: one question, and the item named
        // in it without the "OS:" or "Q:" of the list.
        for (int id : {spareId, queryId}) {
            WZSpecListQt dialog(doc.db, nullptr);
            ASSERT_EQ(dialog.start(id), WZErrC_ok);
            overlaytest::Answers answers({answer});
            dialog.delete_pressed();
            guitest::settle();
            ASSERT_EQ(answers.shown().size(), 1u);
            EXPECT_EQ(answers.shown()[0].message,
                      std::string("Are you sure you want to delete \"") + (id == spareId ? "Spare" : "Open") + "\"?");
        }
        // The answer alone decides: after "No" both items must still be found, after "Yes"
        // neither.
        const bool gone = std::string(answer) == "Yes";
        EXPECT_EQ(schematest::gone(doc.db.get_objectspec_by_id(spareId)), gone);
        EXPECT_EQ(schematest::gone(doc.db.get_query_id(queryId)), gone);
    }
}

TEST(WZSpecListQt, AnExportedSchemaImportedIntoAnEmptyDocumentBringsEverythingBack)
{
    const std::string file = wztest::temp_dir() + "/schema.wzo";
    // Takes the place of the platform's file dialog and returns the same path for every request,
    // so the export writes the file that the import then reads.
    WZFileSelectQt::set_platform_dialog([file](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&, const QString&,
                                               const QString&) { return QString::fromStdString(file); });
    {
        // The block closes the first document and its dialog before the import, so what turns up
        // in the second document can only come from the file.
        schematest::Doc doc;
        doc.spec("Task", C_Fine);
        doc.spec("Contact", "$<Phone> = init(\"\");\n");
        doc.query("Open", "Field: Title=Name, From=name, Value=v;");
        WZSpecListQt dialog(doc.db, nullptr);
        ASSERT_EQ(dialog.start(-1), WZErrC_ok);
        dialog.export_pressed();
        guitest::settle();
        // An export only writes a file and leaves the document as it is, so there is nothing to
        // apply.
        EXPECT_FALSE(dialog.get_need_apply());
    }
    schematest::Doc empty;
    WZSpecListQt dialog(empty.db, nullptr);
    ASSERT_EQ(dialog.start(-1), WZErrC_ok);
    dialog.import_pressed();
    guitest::settle();
    WZFileSelectQt::set_platform_dialog(WZFileSelectQt::PlatformDialog());
    ASSERT_NE(empty.db.get_objectspec_by_name("Task"), nullptr);
    EXPECT_EQ(empty.db.get_objectspec_by_name("Contact")->get_text(), "$<Phone> = init(\"\");\n");
    ASSERT_NE(empty.db.get_query_by_name("Open"), nullptr);
    // The schema file ends every text with a line end.
    EXPECT_EQ(empty.db.get_query_by_name("Open")->get_text(), std::string(C_Query) + "\n");
    const std::vector<std::string> rows = schematest::rows(*dialog.specList);
    EXPECT_GE(index_of(rows, "OS: Contact"), 0);
    EXPECT_GE(index_of(rows, "Q: Open"), 0);
    // Unlike the export, the import has changed the document.
    EXPECT_TRUE(dialog.get_need_apply());
}

// An export of the schema onto a full disk is told with its cause in words,
// and its OK never ends the program: the schema exported there before stays
// as it was.
TEST(WZSpecListQt, AnExportOntoAFullDiskIsToldAndLeavesTheFileThereAsItWas)
{
    const std::string folder = wztest::temp_dir();
    const std::string file = folder + "/schema.wzo";
    // Puts a file in the place of the export, so the last check can tell whether the failed export
    // touched it.
    wztest::write_file(file, "exported before\n");
    WZFileSelectQt::set_platform_dialog([file](WZFileSelectQt::E_PlatformKind, QWidget*, const QString&, const QString&,
                                               const QString&) { return QString::fromStdString(file); });
    schematest::Doc doc;
    doc.spec("Task", C_Fine);
    WZSpecListQt dialog(doc.db, nullptr);
    ASSERT_EQ(dialog.start(-1), WZErrC_ok);
    guitest::ShownErrors shown;
    {
        // Write calls fail with ENOSPC, the system's code for a full disk, but only for files
        // within this folder and only until the block ends.
        const syscallfaults::Fault full(syscallfaults::Call::Write, ENOSPC, syscallfaults::within(folder));
        dialog.export_pressed();
        guitest::settle();
        // Proves that the export really ran into the failing write; without this the file could
        // have stayed the same because nothing was written at all.
        EXPECT_GT(full.failed(), 0);
    }
    WZFileSelectQt::set_platform_dialog(WZFileSelectQt::PlatformDialog());
    ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
    // The error must not be one whose OK ends the program; the message is printed if it is.
    EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << guitest::ShownErrors::texts()[0];
    EXPECT_NE(guitest::ShownErrors::texts()[0].find("no space left for " + file), std::string::npos)
        << guitest::ShownErrors::texts()[0];
    // The old content must be complete, neither emptied nor partly overwritten, although the
    // export failed while writing.
    EXPECT_EQ("exported before\n", wztest::read_file(file));
}

TEST(WZSpecListQt, CloseAfterAnAddAsksToApplyAndOnlyCancelStays)
{
    const struct
    {
        const char* name;
        const char* answer;
        // What is expected after the answer: whether the dialog closes, and whether it still
        // reports changes to apply. Only "Yes" clears the latter; "No" closes with it still set.
        bool closes;
        bool needApply;
    } cases[] = {
        {"Yes applies and closes", "Yes", true, false},
        {"No closes without applying", "No", true, true},
        {"Cancel keeps the dialog open", "Cancel", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schematest::Doc doc;
        const int specs = doc.db.get_nobjectspecs();
        WZSpecListQt dialog(doc.db, nullptr);
        ASSERT_EQ(dialog.start(-1), WZErrC_ok);
        QSignalSpy closed(&dialog, &WZDialogQt::finished_closing);
        // Two questions in this order: adding asks what kind of item to make, and closing asks
        // whether to apply. The checks on the second question therefore look at index 1.
        overlaytest::Answers answers({"Object Spec", c.answer});
        // The callback runs only if an editor opens, so its checks alone would pass when none
        // does; the flag is tested afterwards for that reason.
        bool editorSeen = false;
        schematest::on_each_dialog(answers, [&](QWidget* widget) {
            auto* editor = qobject_cast<WZSpecEditQt*>(widget);
            ASSERT_NE(editor, nullptr);
            editorSeen = true;
            // Add, then Cancel without typing: nothing is asked and the
            // new spec goes again.
            editor->cancel_pressed();
        });
        dialog.add_pressed();
        guitest::settle();
        EXPECT_TRUE(editorSeen);
        // The new spec is gone after the Cancel, yet the dialog still asks to apply on closing:
        // having added one is enough.
        EXPECT_EQ(doc.db.get_nobjectspecs(), specs);
        dialog.close_pressed();
        guitest::settle();
        ASSERT_EQ(answers.shown().size(), 2u);
        EXPECT_EQ(answers.shown()[1].title, "Apply Specs");
        EXPECT_EQ(answers.shown()[1].message, "Do you want to apply the spec changes?");
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        EXPECT_EQ(dialog.get_need_apply(), c.needApply);
    }
}

TEST(WZSpecListQt, CloneWithNothingSelectedOpensNoEditor)
{
    schematest::Doc doc;
    WZSpecListQt dialog(doc.db, nullptr);
    ASSERT_EQ(dialog.start(-1), WZErrC_ok);
    overlaytest::Answers answers({"Ok"});
    // Any editor that opens fails the test at once; the message box asking for a selection is
    // answered by "Ok" instead.
    schematest::on_each_dialog(answers, [](QWidget*) { ADD_FAILURE() << "an editor opened"; });
    dialog.clone_pressed();
    guitest::settle();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].title, "Clone");
    EXPECT_EQ(answers.shown()[0].message, "Please select a spec or query to clone");
}
