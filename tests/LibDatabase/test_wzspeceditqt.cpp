// The spec and query editors, each inside an edit of its object.
//   Build:  the parser's message (plain) in the results, the cursor on the
//           faulty line, no error dialog; "Passed" for a good text.
//   Ok:     refuses a faulty text with "Build Error"; else renames, commits
//           one undo step and closes with the id.
//   Cancel: reverts (a new item goes); asks once anything was typed.
//   Copies: a clone is named after its source with "Copy".
//   Built-in specs: stored before the edit, so Ok's text reaches the file.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/qt/wzqueryeditqt.h"
#include "LibDatabase/qt/wzspeceditqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/schematestutil.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <string>

namespace {

// Both good texts build without error. Tests also use them as the stored text that Cancel or undo
// has to bring back.
const char* const C_GoodSpec = "$<Title> = init(\"\");\n";
const char* const C_GoodQuery = "Field: Title=Name, From=name, Value=v;";

// One editor kind: a stored item of it and an editor on it inside an edit.
struct Kind
{
    const char* name;
    // The item's name. Messages start with a query's name, whose markup
    // must show as typed; a spec's name is a word.
    const char* itemNameText;
    // The functions hide the differences between specs and queries, so each test body can run once
    // for either kind. They pass ids instead of pointers, and text and itemName look the item up
    // again on every call, so no test relies on a pointer outliving a cancel or an undo.
    std::function<int(schematest::Doc&, const std::string& text)> add; // the item's id
    // Opens the database edit first and then makes the editor on the item. The editor has no
    // parent widget, so the caller owns it and puts it in a unique_ptr.
    std::function<WZSchemaItemEditQt*(WZDatabase&, int id)> edit;
    std::function<std::string(WZDatabase&, int id)> text;
    std::function<std::string(WZDatabase&, int id)> itemName;
    const char* good;
    // Two well-formed lines come before the bad one, so a build that reported the first or the
    // last good line would be noticed.
    const char* faultyLine3;
    // The name of the undo step that Ok must leave behind.
    const char* operation;
};

// The object is static because the tests keep its address in their loop lists. Its initializer
// goes by position, so a field added to or moved in Kind has to be changed here and in
// query_kind() alike.
const Kind& spec_kind()
{
    static const Kind kind = {
        "spec editor",
        "Task",
        [](schematest::Doc& doc, const std::string& text) { return doc.spec("Task", text)->get_id(); },
        [](WZDatabase& db, int id) -> WZSchemaItemEditQt* {
            // EXPECT is used since the lambda returns a value, which rules out ASSERT. The lookup
            // below is dereferenced unchecked: the id must be that of a stored spec.
            EXPECT_EQ(db.edit_object(id, false, -1), WZErrC_ok);
            return new WZSpecEditQt(db, *db.get_objectspec_by_id(id), nullptr);
        },
        [](WZDatabase& db, int id) { return db.get_objectspec_by_id(id)->get_text(); },
        [](WZDatabase& db, int id) { return db.get_objectspec_by_id(id)->get_name(); },
        C_GoodSpec,
        "$<A> = init(\"\");\n$<B> = init(\"\");\nbad line;\n",
        "Edit objectspec",
    };
    return kind;
}

// Same layout as spec_kind(), but the name carries markup, which lets the shared tests see whether
// a message is shown as plain text or read as rich text.
const Kind& query_kind()
{
    static const Kind kind = {
        "query editor",
        "<b>Task</b>",
        [](schematest::Doc& doc, const std::string& text) { return doc.query("<b>Task</b>", text)->get_id(); },
        [](WZDatabase& db, int id) -> WZSchemaItemEditQt* {
            // As for specs, the edit must be open before the editor is made, because Cancel and Ok
            // end that edit.
            EXPECT_EQ(db.edit_object(id, false, -1), WZErrC_ok);
            return new WZQueryEditQt(db, *db.get_query_id(id), nullptr);
        },
        [](WZDatabase& db, int id) { return db.get_query_id(id)->get_text(); },
        [](WZDatabase& db, int id) { return db.get_query_id(id)->get_name(); },
        C_GoodQuery,
        "Field: Title=Name, From=name, Value=v;\nField: Title=Other, From=other, Value=w;\nbad line;\n",
        "Edit objectquery",
    };
    return kind;
}

void type_text(WZSchemaItemEditQt& editor, const std::string& text)
{
    // Selecting everything makes the insert replace the old text; without it the new text would be
    // added at the cursor and the line numbers of the faulty texts would no longer fit.
    editor.details->selectAll();
    editor.details->insertPlainText(QString::fromStdString(text));
}

} // namespace

TEST(WZSchemaItemEditQt, BuildReportsTheFirstErrorOnItsLineWithoutAnErrorDialog)
{
    for (const Kind* kind : {&spec_kind(), &query_kind()}) {
        SCOPED_TRACE(kind->name);
        schematest::Doc doc;
        const int id = kind->add(doc, kind->good);
        std::unique_ptr<WZSchemaItemEditQt> editor(kind->edit(doc.db, id));
        editor->update_display();
        // Set up before the build, so that an error dialog raised by it would be caught and
        // listed.
        guitest::ShownErrors shown;
        type_text(*editor, kind->faultyLine3);
        editor->build_pressed();
        EXPECT_TRUE(shown.texts().empty());
        EXPECT_FALSE(editor->buildBox->isHidden());
        // Read back as plain text: had the message been taken for rich text, the tags of
        // "<b>Task</b>" would be missing here. The rfind() with position 0 can match only at the
        // very start, so the text must begin with, for example, "Task:3: error".
        const std::string results = editor->buildText->toPlainText().toStdString();
        // Shown as typed: the markup in the message is not read.
        EXPECT_EQ(results.rfind(std::string(kind->itemNameText) + ":3: error", 0), 0u) << results;
        EXPECT_EQ(editor->get_test_results(), results);
        EXPECT_EQ(editor->details->textCursor().blockNumber(), 2);
        EXPECT_EQ(editor->details->textCursor().positionInBlock(), 0);
        // The build stored the typed text; Cancel puts the old one back.
        EXPECT_EQ(kind->text(doc.db, id), kind->faultyLine3);
        // The answer is lined up before the press that asks the question. One shown question is
        // expected, because text was typed.
        overlaytest::Answers answers({"Yes"});
        editor->cancel_pressed();
        guitest::settle();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].title, "Cancel Edit");
        EXPECT_EQ(kind->text(doc.db, id), kind->good);

        // A second edit of the same item can be opened because Cancel has ended the first. It
        // starts from the restored text, so the build must pass.
        std::unique_ptr<WZSchemaItemEditQt> again(kind->edit(doc.db, id));
        again->update_display();
        again->build_pressed();
        EXPECT_EQ(again->buildText->toPlainText().toStdString(), "Passed");
        // Nothing was typed into this editor, so it closes without a question and leaves no edit
        // open when the document goes.
        again->cancel_pressed();
    }
}

TEST(WZSchemaItemEditQt, OkRefusesAFaultyTextAndCommitsAGoodOneAsOneUndoStep)
{
    for (const Kind* kind : {&spec_kind(), &query_kind()}) {
        SCOPED_TRACE(kind->name);
        schematest::Doc doc;
        const int id = kind->add(doc, kind->good);
        std::unique_ptr<WZSchemaItemEditQt> editor(kind->edit(doc.db, id));
        editor->update_display();
        // Counts the closings from here on: none after the refused Ok, then exactly one.
        QSignalSpy closed(editor.get(), &WZDialogQt::finished_closing);
        type_text(*editor, kind->faultyLine3);
        // Answers the "Build Error" message that the first Ok brings up.
        overlaytest::Answers answers({"Ok"});
        editor->ok_pressed();
        guitest::settle();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].title, "Build Error");
        // The editor stays open with its edit, so the same one is used below to correct the text.
        EXPECT_EQ(closed.count(), 0);
        // Ok refreshes the results but does not open them.
        EXPECT_TRUE(editor->buildBox->isHidden());

        // The extra line end makes the committed text differ from the stored one; with equal texts
        // neither the commit nor the undo could be seen.
        const std::string fixed = std::string(kind->good) + "\n";
        type_text(*editor, fixed);
        editor->nameField->setText("Job");
        editor->ok_pressed();
        ASSERT_EQ(closed.count(), 1);
        // The first argument of finished_closing is the id of the item after Ok; after Cancel it
        // is -1.
        EXPECT_EQ(closed.at(0).at(0).toInt(), id);
        EXPECT_EQ(kind->text(doc.db, id), fixed);
        EXPECT_EQ(kind->itemName(doc.db, id), "Job");
        EXPECT_EQ(doc.db.get_undo_operation(), kind->operation);
        // The edit went through a faulty text, a good text and a new name. A single undo() must
        // still reach the text from before the edit, with no step for the stages in between.
        ASSERT_EQ(doc.db.undo(), WZErrC_ok);
        EXPECT_EQ(kind->text(doc.db, id), kind->good);
    }
}

TEST(WZSchemaItemEditQt, CancelAsksOnlyAfterTypingAndNoKeepsTheEdits)
{
    for (const Kind* kind : {&spec_kind(), &query_kind()}) {
        SCOPED_TRACE(kind->name);
        schematest::Doc doc;
        // The block ends the untouched editor, its spy and its empty answer list before the second
        // part sets up its own.
        const int id = kind->add(doc, kind->good);
        {
            std::unique_ptr<WZSchemaItemEditQt> editor(kind->edit(doc.db, id));
            editor->update_display();
            QSignalSpy closed(editor.get(), &WZDialogQt::finished_closing);
            // No answers are lined up, since an editor in which nothing was typed must close
            // without asking.
            overlaytest::Answers answers({});
            editor->cancel_pressed();
            EXPECT_TRUE(answers.shown().empty());
            ASSERT_EQ(closed.count(), 1);
            EXPECT_EQ(closed.at(0).at(0).toInt(), -1);
        }
        std::unique_ptr<WZSchemaItemEditQt> editor(kind->edit(doc.db, id));
        editor->update_display();
        QSignalSpy closed(editor.get(), &WZDialogQt::finished_closing);
        // Only the name is changed, which shows that the question does not depend on the spec or
        // query text alone.
        editor->nameField->setText("Renamed");
        // One answer for each of the two Cancel presses: "No" returns to the editor with the name
        // as typed, "Yes" closes it and drops the name.
        overlaytest::Answers answers({"No", "Yes"});
        editor->cancel_pressed();
        guitest::settle();
        EXPECT_EQ(closed.count(), 0);
        EXPECT_EQ(editor->nameField->text().toStdString(), "Renamed");
        editor->cancel_pressed();
        guitest::settle();
        EXPECT_EQ(closed.count(), 1);
        // The typed name must not have reached the stored item, or must have been taken back.
        EXPECT_EQ(kind->itemName(doc.db, id), kind->itemNameText);
    }
}

TEST(WZSchemaItemEditQt, CopiesAreNamedAfterTheirSourceAndGoAgainOnCancel)
{
    schematest::Doc doc;
    const int task = doc.spec("Task", C_GoodSpec)->get_id();
    const int totals = doc.query("Totals", C_GoodQuery)->get_id();
    // Counted after the sources are stored and before the copies are made, so equal counts at the
    // end mean that both copies are gone.
    const int specs = doc.db.get_nobjectspecs();
    const int queries = doc.db.get_nqueries();
    std::vector<std::string> names;
    std::vector<std::string> texts;
    overlaytest::Answers answers({});
    // The callback gets each editor that start_edit() opens, notes what it shows and cancels it.
    // Nothing is typed, so Cancel asks nothing, which is why the answer list is empty.
    schematest::on_each_dialog(answers, [&](QWidget* widget) {
        auto* editor = qobject_cast<WZSchemaItemEditQt*>(widget);
        // Inside the lambda this leaves only the callback, not the test. The test then fails at
        // the comparison of the names as well.
        ASSERT_NE(editor, nullptr);
        names.push_back(editor->nameField->text().toStdString());
        texts.push_back(editor->details->toPlainText().toStdString());
        editor->cancel_pressed();
    });
    // An id of -1 asks for a new item, and the next argument is the source to copy. An existing
    // item is edited the other way round, with its id first and -1 as the source.
    EXPECT_EQ(WZSpecEditQt::start_edit(doc.db, -1, task, WZSlotQt(), nullptr), WZErrC_ok);
    EXPECT_EQ(WZQueryEditQt::start_edit(doc.db, -1, totals, WZSlotQt(), nullptr), WZErrC_ok);
    EXPECT_EQ(names, (std::vector<std::string>{"TaskCopy", "TotalsCopy"}));
    EXPECT_EQ(texts, (std::vector<std::string>{C_GoodSpec, C_GoodQuery}));
    EXPECT_EQ(doc.db.get_nobjectspecs(), specs);
    EXPECT_EQ(doc.db.get_nqueries(), queries);

    // No query has the id 999999. The call must come back with a warning that names the failed
    // check, and must not leave a half-made query in the document.
    const auto missing = dbtest::outcome(
        [&] { return WZQueryEditQt::start_edit(doc.db, -1, 999999, WZSlotQt(), nullptr); });
    EXPECT_TRUE(iswzwarn(missing.first));
    EXPECT_NE(missing.second.find("Assertion Failed: query != nullptr"), std::string::npos);
    EXPECT_EQ(doc.db.get_nqueries(), queries);
}

TEST(WZSchemaItemEditQt, OkOnARenamedSpecRenamesItsHeirsReferences)
{
    schematest::Doc doc;
    WZObjectSpec* task = doc.spec("Task", C_GoodSpec);
    // The heir is never opened in an editor; its text can change only through the Ok on Task.
    WZObjectSpec* heir = doc.spec("Heir", "inherits Task;\n");
    std::unique_ptr<WZSchemaItemEditQt> editor(spec_kind().edit(doc.db, task->get_id()));
    editor->update_display();
    editor->nameField->setText("Job");
    // Typographic quotes typed into the text are stored plain.
    type_text(*editor, "$<Title> = init(\u201c\u201d);\n");
    editor->ok_pressed();
    // The pointer taken before the edit is used again: Ok changes the spec in place instead of
    // putting a new object there.
    EXPECT_EQ(task->get_name(), "Job");
    EXPECT_EQ(task->get_text(), "$<Title> = init(\"\");\n");
    // The heir's line said "inherits Task;". Looking for the new name shows that the reference
    // followed the rename.
    EXPECT_NE(heir->get_text().find("Job"), std::string::npos);
}

TEST(WZSchemaItemEditQt, TheOutsideEditorGetsTheFieldAsTypedAndItsAnswerIsStored)
{
    for (const Kind* kind : {&spec_kind(), &query_kind()}) {
        SCOPED_TRACE(kind->name);
        schematest::Doc doc;
        const int id = kind->add(doc, kind->good);
        {
            std::unique_ptr<WZSchemaItemEditQt> plain(kind->edit(doc.db, id));
            EXPECT_EQ(schematest::button_with_tip(*plain->buttonBox, "Edit using the external editor."), nullptr);
            plain->cancel_pressed();
        }
        // Must exist before the editor is made, as the button is expected on this one. It stays
        // for the rest of the pass, so the edit_pressed() below reaches it and no real program.
        schematest::StandInEditor outside;
        std::unique_ptr<WZSchemaItemEditQt> editor(kind->edit(doc.db, id));
        editor->update_display();
        ASSERT_NE(schematest::button_with_tip(*editor->buttonBox, "Edit using the external editor."), nullptr);
        // Typed, not yet built: the outside editor still gets it.
        type_text(*editor, kind->good);
        editor->edit_pressed();
        // The answer is the typed text followed by a line end and the line "# more", so what came
        // back can be told from what was sent.
        const std::string back = std::string(kind->good) + "\n# more\n";
        EXPECT_EQ(editor->details->toPlainText().toStdString(), back);
        // The item already has the new text without a Build or an Ok.
        EXPECT_EQ(kind->text(doc.db, id), back);
        EXPECT_TRUE(editor->is_changed());
        // The outside change counts as typing, so Cancel asks, and "Yes" must bring back the text
        // from before the edit.
        overlaytest::Answers answers({"Yes"});
        editor->cancel_pressed();
        guitest::settle();
        EXPECT_EQ(kind->text(doc.db, id), kind->good);
    }
}

TEST(WZSchemaItemEditQt, OkOnABuiltInSpecKeepsItsTextForTheNextLoad)
{
    for (const dbtest::BuiltInSpec& c : dbtest::C_BuiltInSpecs) {
        SCOPED_TRACE(c.name);
        schematest::Doc doc;
        // The id and the name in the table have to belong to the same spec; if they did not, the
        // test would edit one spec and look up another after loading.
        const WZObjectSpec* builtIn = doc.db.get_objectspec_by_id(c.id);
        ASSERT_NE(builtIn, nullptr);
        ASSERT_EQ(builtIn->get_name(), c.name);
        // One added line is enough to tell the edited text from the built-in one, while everything
        // the spec had before stays in it.
        const std::string text = builtIn->get_text() + "# edited\n";
        overlaytest::Answers answers({});
        schematest::on_each_dialog(answers, [&](QWidget* widget) {
            auto* editor = qobject_cast<WZSchemaItemEditQt*>(widget);
            ASSERT_NE(editor, nullptr);
            type_text(*editor, text);
            editor->ok_pressed();
        });
        // The editor is worked by the callback during this call, so the edit is over when it
        // returns.
        ASSERT_EQ(WZSpecEditQt::start_edit(doc.db, c.id, -1, WZSlotQt(), nullptr), WZErrC_ok);
        EXPECT_FALSE(doc.db.object_edited());
        EXPECT_EQ(doc.db.get_undo_operation(), "Edit objectspec");
        ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);

        // A second database read from the saved file: the text found in it has come through the
        // file, not from the document in memory.
        WZDatabase loaded("DocWin");
        ASSERT_EQ(loaded.read(doc.path, false, false), WZErrC_ok);
        const WZObjectSpec* again = loaded.get_objectspec_by_name(c.name);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->get_text(), text);
        // If the edited spec had been loaded next to the built-in one instead of in its place, the
        // count would be higher by one.
        EXPECT_EQ(loaded.get_nobjectspecs(), doc.db.get_nobjectspecs());
    }
}
