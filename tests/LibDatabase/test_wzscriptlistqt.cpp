// The script list of one object and the "Global Scripts" dialog.
//   List:    the object's own scripts and its spec's, each with name and
//            shortcut; an object without a spec leaves the spec list empty.
//   Open:    an own script opens editable, a spec script view-only; with
//            no row selected, edit and delete open nothing.
//   Delete:  asked first; No keeps, Yes removes the selected script as one
//            undoable "Delete Script" that save and reload keep.
//   Global:  the database's own scripts; an add through the editor's Ok is
//            one undoable step that a save keeps.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/qt/wzglobalscriptqt.h"
#include "LibDatabase/qt/wzscripteditqt.h"
#include "LibDatabase/qt/wzscriptlistqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/overlaytestutil.h"
#include "tests/LibDatabase/schematestutil.h"
#include "tests/LibGui/modaldialog.h"
#include "tests/LibGui/shownerrors.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A document with an object of spec "Task": the spec defines "Check"
// and "Tidy", the object owns "Alpha" (F2) and "Beta" (F3).
struct ListDoc : schematest::Doc
{
    // Each test builds its own document this way, so a delete or undo in one cannot reach another.
    // The checks are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    ListDoc()
    {
        // Neither spec script names a shortcut, so their rows read "Check/" and "Tidy/" in the
        // tests.
        WZObjectSpec* task = spec("Task", "$<Title> = init(\"\");\n"
                                          "@Script Check >\"var c = 1;\"<;\n"
                                          "@Script Tidy >\"var t = 2;\"<;\n");
        object = object_of(*task);
        objectId = object->get_id();
        EXPECT_EQ(object->add_script(new WZDBScript("Alpha", "var a = 1;", "F2")), WZErrC_ok);
        EXPECT_EQ(object->add_script(new WZDBScript("Beta", "var b = 2;", "F3")), WZErrC_ok);
        // Marking the change and then completing the operation turns both adds into one undo step,
        // "Add scripts". The tests compare against that label to tell that nothing further was
        // recorded.
        object->mark_changed("test", true);
        EXPECT_EQ(db.complete_operation("Add scripts"), WZErrC_ok);
    }
    WZDBObject* object = nullptr;
    // Kept beside the pointer so that the object can be looked up afresh after an undo or redo,
    // and in a second database that loaded the saved file.
    int objectId = -1;
};

// Name and shortcut of every row, as "name/shortcut".
std::vector<std::string> rows(const WZTreeWidgetQt& list)
{
    // Reads what the widget shows, not what the database holds, so a list that was not refreshed
    // after a change is noticed. A script without a shortcut gives a trailing slash, as in
    // "Check/".
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(0).toStdString() + "/"
                        + list.topLevelItem(i)->text(1).toStdString());
    return texts;
}

// Reads the stored scripts in index order, so a comparison also checks their order. The global
// script tests pass the database itself, which is an object with scripts of its own.
std::vector<std::string> names(const WZDBObject& owner)
{
    std::vector<std::string> texts;
    for (int i = 0; i < owner.get_nscripts(); ++i)
        texts.push_back(owner.get_script_no(i)->get_name());
    return texts;
}

// Clicks the row as the user does (the panel must be shown).
void click_row(WZTreeWidgetQt& list, int row)
{
    // The rectangle is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the tree widget around it.
    const QRect rect = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// A shown panel over the document's object.
struct Panel
{
    explicit Panel(ListDoc& doc)
        : list(nullptr)
    {
        // The panel is bound to the document's object first and its lists are filled next. It is
        // shown last, and the events are left to settle so that the rows have a place on screen
        // for click_row.
        EXPECT_EQ(list.initialise(doc.db, *doc.object), WZErrC_ok);
        EXPECT_EQ(list.update_display(), WZErrC_ok);
        list.show();
        guitest::settle();
    }
    WZScriptListQt list;
};

} // namespace

TEST(WZScriptListQt, ListsTheObjectsOwnAndItsSpecsScriptsWithNameAndShortcut)
{
    ListDoc doc;
    Panel panel(doc);
    EXPECT_EQ(panel.list.userScriptList->headerItem()->text(0).toStdString(), "User Script");
    EXPECT_EQ(panel.list.specScriptList->headerItem()->text(0).toStdString(), "System Script");
    EXPECT_EQ(rows(*panel.list.userScriptList), (std::vector<std::string>{"Alpha/F2", "Beta/F3"}));
    EXPECT_EQ(rows(*panel.list.specScriptList), (std::vector<std::string>{"Check/", "Tidy/"}));
    // The row's id number is the script's index.
    EXPECT_EQ(panel.list.userScriptList->get_item_id(panel.list.userScriptList->topLevelItem(1)), WZId(1, -1, -1));

    // An object without a spec: the spec list stays as it was, empty.
    dbtest::add_objects(doc.db, 1);
    // The object just added is expected at the last index; the assertion below makes sure that the
    // one found really has no spec.
    WZDBObject* loose = doc.db.get_object_by_index(doc.db.get_nobjects() - 1);
    ASSERT_EQ(doc.db.get_objectspec_by_id(loose->get_specid()), nullptr);
    WZScriptListQt other(nullptr);
    ASSERT_EQ(other.initialise(doc.db, *loose), WZErrC_ok);
    EXPECT_EQ(other.get_spec(), nullptr);
    ASSERT_EQ(other.update_display(), WZErrC_ok);
    EXPECT_EQ(other.specScriptList->topLevelItemCount(), 0);
}

TEST(WZScriptListQt, OwnScriptsOpenEditableAndSpecScriptsViewOnly)
{
    // Every case uses row 1, the second script of its list, so "Beta" or "Tidy" must open. An
    // editor that took the first row regardless would show "Alpha" or "Check".
    const struct
    {
        const char* name;
        bool spec;       // a row of the spec list, else of the own list
        bool editButton; // selected and opened with the edit button, else activated
        const char* opens;
        bool editable;
    } cases[] = {
        {"an activated own script", false, false, "Beta", true},
        {"an activated spec script", true, false, "Tidy", false},
        {"the edit button on the selected own script", false, true, "Beta", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListDoc doc;
        Panel panel(doc);
        WZTreeWidgetQt& list = c.spec ? *panel.list.specScriptList : *panel.list.userScriptList;
        std::string opened;
        // Starts as the opposite of what is expected, so the comparison after the dialog fails if
        // no editor opened to set it.
        bool editable = !c.editable;
        overlaytest::Answers answers({});
        schematest::on_each_dialog(answers, [&](QWidget* widget) {
            auto* editor = qobject_cast<WZScriptEditQt*>(widget);
            // A failed ASSERT here leaves only the lambda, not the test; the name opened then
            // stays empty and the check below fails as well.
            ASSERT_NE(editor, nullptr);
            opened = editor->nameField->text().toStdString();
            editable = editor->is_editable();
            // Cancelling ends the dialog without an edit, and the names compared at the end of the
            // case confirm that the object's scripts are unchanged.
            editor->cancel_pressed();
        });
        if (c.editButton) {
            click_row(list, 1);
            QTest::mouseClick(panel.list.editScriptButton, Qt::LeftButton);
        } else {
            // The signal is emitted directly because the mouse gesture that activates a row
            // depends on the platform's style.
            emit list.itemActivated(list.topLevelItem(1), 0);
        }
        guitest::settle();
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(editable, c.editable);
        EXPECT_EQ(names(*doc.db.get_object_by_id(doc.objectId)), (std::vector<std::string>{"Alpha", "Beta"}));
    }
}

TEST(WZScriptListQt, WithNoRowSelectedEditAndDeleteDoNothing)
{
    ListDoc doc;
    Panel panel(doc);
    const std::string before = doc.db.get_undo_operation();
    // An answer is held ready although no question is expected; if delete did ask, the question
    // would be recorded and the check for an empty list would fail.
    overlaytest::Answers answers({"Yes"});
    schematest::on_each_dialog(answers, [](QWidget*) { ADD_FAILURE() << "an editor opened"; });
    QTest::mouseClick(panel.list.editScriptButton, Qt::LeftButton);
    QTest::mouseClick(panel.list.deleteScriptButton, Qt::LeftButton);
    guitest::settle();
    EXPECT_TRUE(answers.shown().empty());
    EXPECT_EQ(names(*doc.object), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(doc.db.get_undo_operation(), before);
}

TEST(WZScriptListQt, DeleteAsksAndOnlyYesRemovesTheSelectedScriptAsOneUndoableStep)
{
    for (const char* answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        const bool yes = std::string(answer) == "Yes";
        ListDoc doc;
        Panel panel(doc);
        // Row 0 is "Alpha", so after Yes only "Beta" may be left.
        click_row(*panel.list.userScriptList, 0);
        overlaytest::Answers answers({answer});
        QTest::mouseClick(panel.list.deleteScriptButton, Qt::LeftButton);
        guitest::settle();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].title, "Delete Script");
        EXPECT_EQ(answers.shown()[0].message, "Are you sure you want to delete this script.");
        const std::vector<std::string> left = yes ? std::vector<std::string>{"Beta"}
                                                  : std::vector<std::string>{"Alpha", "Beta"};
        EXPECT_EQ(names(*doc.db.get_object_by_id(doc.objectId)), left);
        EXPECT_EQ(rows(*panel.list.userScriptList).size(), left.size());
        // After No the newest undo step is still the one from the setup, which shows that a
        // refused delete records nothing.
        EXPECT_EQ(doc.db.get_undo_operation(), yes ? "Delete Script" : "Add scripts");
        if (!yes)
            continue;
        // Undo brings the script back, redo takes it again, and the save
        // keeps what redo left.
        ASSERT_EQ(doc.db.undo(), WZErrC_ok);
        // The order counts here: undo has to put "Alpha" back in front of "Beta", not at the end.
        EXPECT_EQ(names(*doc.db.get_object_by_id(doc.objectId)), (std::vector<std::string>{"Alpha", "Beta"}));
        ASSERT_EQ(doc.db.redo(), WZErrC_ok);
        ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);
        // The first database is unloaded before a second one loads the same path, so the names
        // compared below come from the saved file.
        ASSERT_EQ(doc.db.unload(), WZErrC_ok);
        WZDatabase again("DocWin");
        ASSERT_EQ(docwin::load(again, doc.path), WZErrC_ok);
        ASSERT_NE(again.get_object_by_id(doc.objectId), nullptr);
        EXPECT_EQ(names(*again.get_object_by_id(doc.objectId)), left);
    }
}

TEST(WZGlobalScriptQt, ShowsTheDatabasesScriptsAndAnAddIsOneStepThatASaveKeeps)
{
    schematest::Doc doc;
    ASSERT_EQ(doc.db.add_script(new WZDBScript("Everywhere", "var e = 1;", "F9")), WZErrC_ok);
    doc.db.mark_changed("test", true);
    ASSERT_EQ(doc.db.complete_operation("Add script"), WZErrC_ok);

    std::vector<std::string> shown;
    std::vector<std::string> afterAdd;
    bool closed = false;
    guitest::ShownErrors errors;
    overlaytest::Answers answers({});
    // The handler runs twice, one call inside the other. The outer call gets the script dialog and
    // presses Add; that opens the editor, for which the inner call fills the fields and presses
    // Ok. Only then does the outer call go on to read the rows again and close the dialog.
    schematest::on_each_dialog(answers, [&](QWidget* widget) {
        if (auto* editor = qobject_cast<WZScriptEditQt*>(widget)) {
            EXPECT_TRUE(editor->is_editable());
            editor->nameField->setText("Added");
            editor->shortcutField->setText("F8");
            editor->scriptField->set_text("var added = 1;");
            editor->ok_pressed();
            return;
        }
        auto* dialog = qobject_cast<WZGlobalScriptQt*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Global Scripts");
        shown = rows(*dialog->scriptList->userScriptList);
        // The editor runs modally inside this press.
        QTest::mouseClick(dialog->scriptList->addScriptButton, Qt::LeftButton);
        afterAdd = rows(*dialog->scriptList->userScriptList);
        QTest::mouseClick(dialog->buttonBox->find_button("Close"), Qt::LeftButton);
        closed = true;
    });
    ASSERT_EQ(WZGlobalScriptQt::start_edit(doc.db, nullptr), WZErrC_ok);
    guitest::settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(errors.texts().empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"Everywhere/F9"}));
    EXPECT_EQ(afterAdd, (std::vector<std::string>{"Everywhere/F9", "Added/F8"}));
    // An add made through the editor carries the label "Edit script", not one of its own.
    EXPECT_EQ(doc.db.get_undo_operation(), "Edit script");
    // Closing the dialog must leave no edit open on the database.
    EXPECT_FALSE(doc.db.object_edited());

    ASSERT_EQ(doc.db.undo(), WZErrC_ok);
    // One undo takes back only "Added"; "Everywhere" was completed as an earlier step and stays.
    EXPECT_EQ(names(doc.db), (std::vector<std::string>{"Everywhere"}));
    ASSERT_EQ(doc.db.redo(), WZErrC_ok);
    ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);
    ASSERT_EQ(doc.db.unload(), WZErrC_ok);
    WZDatabase again("DocWin");
    ASSERT_EQ(docwin::load(again, doc.path), WZErrC_ok);
    EXPECT_EQ(names(again), (std::vector<std::string>{"Everywhere", "Added"}));
    // Stops the test before index 1 is read if the second script was not loaded.
    ASSERT_EQ(again.get_nscripts(), 2);
    EXPECT_EQ(again.get_script_no(1)->get_shortcut(), "F8");
}

TEST(WZGlobalScriptQt, DeletingADatabaseScriptMarksTheRecordChanged)
{
    schematest::Doc doc;
    for (const char* name : {"First", "Second"})
        ASSERT_EQ(doc.db.add_script(new WZDBScript(name, "", "")), WZErrC_ok);
    doc.db.mark_changed("test", true);
    ASSERT_EQ(doc.db.complete_operation("Add scripts"), WZErrC_ok);
    // Saving first gives a database with nothing to save, so the need for a save found at the end
    // can only come from the delete.
    ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);
    ASSERT_FALSE(doc.db.needs_save());

    // The dialog is made and shown directly instead of through start_edit, so the test itself can
    // click in it and inspect it while it stays open.
    WZGlobalScriptQt dialog(nullptr);
    ASSERT_EQ(dialog.initialise(doc.db), WZErrC_ok);
    ASSERT_EQ(dialog.update_display(), WZErrC_ok);
    dialog.show();
    guitest::settle();
    click_row(*dialog.scriptList->userScriptList, 1);
    overlaytest::Answers answers({"Yes"});
    QTest::mouseClick(dialog.scriptList->deleteScriptButton, Qt::LeftButton);
    guitest::settle();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(names(doc.db), (std::vector<std::string>{"First"}));
    EXPECT_EQ(rows(*dialog.scriptList->userScriptList), (std::vector<std::string>{"First/"}));
    // Checked before the undo, while the delete is the only change since the save.
    EXPECT_TRUE(doc.db.needs_save());
    EXPECT_EQ(doc.db.get_undo_operation(), "Delete Script");
    ASSERT_EQ(doc.db.undo(), WZErrC_ok);
    EXPECT_EQ(names(doc.db), (std::vector<std::string>{"First", "Second"}));
}
