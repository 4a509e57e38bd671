// The script editor on one script of an object.
//   Display: the stored error as "Line <n>, <text>" (plain), none without
//            an error text; Build checks the syntax and stores nothing.
//   Ok:      the cleaned text, error cleared, one undo step "Edit script"
//            that a save keeps; Cancel reverts; view-only changes nothing.
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/qt/wzscripteditqt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wztexteditqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/schematestutil.h"
#include "tests/LibGui/modaldialog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>

namespace {

const char* const C_Failing = "var a = 1;\nvar b = 2;\nthrow '<b>x</b>';\n";

// A document with one object whose script "Check" failed on line 3.
struct ScriptDoc : schematest::Doc
{
    ScriptDoc()
    {
        WZObjectSpec* box = spec("Box", "$<Title> = init(\"\");\n");
        object = object_of(*box);
        script = new WZDBScript("Check", C_Failing, "F5");
        EXPECT_EQ(object->add_script(script), WZErrC_ok);
        // The run comes after the script joins the object and before the operation is completed,
        // so the error is part of the state that a later Cancel goes back to. Its result is not
        // checked because this script is meant to fail.
        script->run(*object, false);
        EXPECT_EQ(db.complete_operation("Add script"), WZErrC_ok);
    }
    WZDBObject* object = nullptr;
    // Good only until an editor reverts the object, which replaces its scripts. After that, fetch
    // the script again with get_script_no.
    WZDBScript* script = nullptr;
};

} // namespace

TEST(WZScriptEditQt, ShowsTheStoredErrorWithItsLineAsPlainText)
{
    ScriptDoc doc;
    // Everything below needs a stored error, so a fixture whose script did not fail stops the test
    // here.
    ASSERT_EQ(doc.script->get_error_line(), 3);
    WZScriptEditQt editor(doc.db, *doc.object, doc.script, true, nullptr);
    editor.update_display();
    EXPECT_FALSE(editor.errorText->isHidden());
    EXPECT_EQ(editor.errorText->toPlainText().toStdString(), "Line 3, " + doc.script->get_error_text());
    // Had the field read the message as HTML, its plain text would hold just "x" and the tags
    // would be gone.
    EXPECT_NE(editor.errorText->toPlainText().toStdString().find("<b>x</b>"), std::string::npos);
    EXPECT_EQ(editor.nameField->text().toStdString(), "Check");
    EXPECT_EQ(editor.shortcutField->text().toStdString(), "F5");
    EXPECT_EQ(editor.shortcutField->maxLength(), 10);

    // Build: a good text hides the error, a faulty one shows the checker's
    // message alone; neither touches the stored error.
    editor.scriptField->set_text("var ok = 1;");
    // The stored script still has its error at this point; what gets hidden is the display alone.
    editor.build_pressed();
    EXPECT_TRUE(editor.errorText->isHidden());
    editor.scriptField->set_text("var = ;");
    editor.build_pressed();
    EXPECT_FALSE(editor.errorText->isHidden());
    // rfind with position 0 matches only at the very start, so npos means the message has no "Line
    // " prefix; the same words further on would not count.
    EXPECT_EQ(editor.errorText->toPlainText().toStdString().rfind("Line ", 0), std::string::npos);
    editor.cancel_pressed();
    // The revert reads the object back: its scripts are new objects.
    const WZDBScript* kept = doc.object->get_script_no(0);
    EXPECT_EQ(kept->get_error_line(), 3);
    EXPECT_EQ(kept->get_script(), C_Failing);
}

TEST(WZScriptEditQt, OkIsOneUndoStepThatASaveKeeps)
{
    ScriptDoc doc;
    // Taken now because the object is looked up by this id in a second database, after the first
    // one is unloaded.
    const int objectId = doc.object->get_id();
    {
        WZScriptEditQt editor(doc.db, *doc.object, doc.script, true, nullptr);
        editor.update_display();
        // A spy records only what is emitted after it is made, so it has to exist before Ok is
        // pressed.
        QSignalSpy closed(&editor, &WZDialogQt::finished_closing);
        editor.nameField->setText("Greet");
        // Typographic quotes, U+201C and U+201D, are what the cleaning must turn into plain ones:
        // the stored text becomes var s = "hi"; below.
        editor.scriptField->set_text("var s = \u201chi\u201d;");
        editor.ok_pressed();
        ASSERT_EQ(closed.count(), 1);
    }
    ASSERT_EQ(doc.object->get_nscripts(), 1);
    const WZDBScript* stored = doc.object->get_script_no(0);
    EXPECT_EQ(stored->get_name(), "Greet");
    EXPECT_EQ(stored->get_script(), "var s = \"hi\";");
    // -1 with an empty text is the state without an error; before Ok the line was 3.
    EXPECT_EQ(stored->get_error_line(), -1);
    EXPECT_TRUE(stored->get_error_text().empty());
    EXPECT_EQ(doc.db.get_undo_operation(), "Edit script");
    EXPECT_TRUE(doc.db.needs_save());
    ASSERT_EQ(doc.db.save(false, false, false), WZErrC_ok);
    ASSERT_EQ(doc.db.unload(), WZErrC_ok);

    // A fresh database reads the file back, so the text found there comes from the save and not
    // from objects still in memory.
    WZDatabase again("DocWin");
    ASSERT_EQ(docwin::load(again, doc.path), WZErrC_ok);
    const WZDBObject* object = again.get_object_by_id(objectId);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->get_nscripts(), 1);
    EXPECT_EQ(object->get_script_no(0)->get_script(), "var s = \"hi\";");
}

TEST(WZScriptEditQt, CancelRevertsAndANewScriptIsAppendedOnlyByOk)
{
    ScriptDoc doc;
    {
        WZScriptEditQt editor(doc.db, *doc.object, doc.script, true, nullptr);
        editor.update_display();
        editor.scriptField->set_text("changed");
        editor.cancel_pressed();
    }
    EXPECT_EQ(doc.object->get_script_no(0)->get_script(), C_Failing);
    {
        // A null script opens the editor for a new one; the object gets it on Ok, after the
        // existing "Check", which keeps index 0.
        WZScriptEditQt editor(doc.db, *doc.object, nullptr, true, nullptr);
        editor.update_display();
        editor.nameField->setText("Second");
        editor.scriptField->set_text("var two = 2;");
        editor.ok_pressed();
    }
    ASSERT_EQ(doc.object->get_nscripts(), 2);
    EXPECT_EQ(doc.object->get_script_no(0)->get_name(), "Check");
    EXPECT_EQ(doc.object->get_script_no(1)->get_name(), "Second");
}

TEST(WZScriptEditQt, AViewOnlyDialogOffersOnlyHelpAndCloseAndChangesNothing)
{
    ScriptDoc doc;
    const std::string before = doc.db.get_undo_operation();
    WZScriptEditQt editor(doc.db, *doc.object, doc.script, false, nullptr);
    editor.update_display();
    EXPECT_FALSE(editor.nameField->isEnabled());
    EXPECT_FALSE(editor.shortcutField->isEnabled());
    EXPECT_FALSE(editor.scriptField->isEnabled());
    EXPECT_EQ(editor.buttonBox->find_button("Ok"), nullptr);
    EXPECT_NE(editor.buttonBox->find_button("Close"), nullptr);
    QSignalSpy closed(&editor, &WZDialogQt::finished_closing);
    // Called directly, since this dialog has no Ok button to press. It must still close, with
    // WZErrC_ok as the signal's first argument, but store nothing.
    editor.ok_pressed();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), WZErrC_ok);
    // Storing through Ok would have reset this to -1, as the undo step test shows, so 3 means the
    // script was left alone.
    EXPECT_EQ(doc.object->get_script_no(0)->get_error_line(), 3);
    EXPECT_EQ(doc.db.get_undo_operation(), before);
}

TEST(WZScriptEditQt, TheOutsideEditorReplacesOnlyTheScriptField)
{
    ScriptDoc doc;
    // Set up before the editor window, so it is in place by the time edit_pressed asks for an
    // outside editor.
    schematest::StandInEditor outside;
    WZScriptEditQt editor(doc.db, *doc.object, doc.script, true, nullptr);
    editor.update_display();
    ASSERT_NE(schematest::button_with_tip(*editor.buttonBox, "Edit using the external editor."), nullptr);
    // All three fields differ from the stored script and none is stored yet, so a reload of the
    // whole script during the edit would show up as "Check" or "F5".
    editor.nameField->setText("Typed");
    editor.shortcutField->setText("F6");
    editor.scriptField->set_text("var typed = 1;");
    editor.edit_pressed();
    EXPECT_EQ(editor.scriptField->toPlainText().toStdString(), "var typed = 1;\n# more\n");
    EXPECT_EQ(editor.nameField->text().toStdString(), "Typed");
    EXPECT_EQ(editor.shortcutField->text().toStdString(), "F6");
    editor.ok_pressed();
    // "# more" is not valid script code, yet it is stored: Ok does not depend on the syntax check
    // that Build makes.
    EXPECT_EQ(doc.object->get_script_no(0)->get_script(), "var typed = 1;\n# more\n");
    EXPECT_EQ(doc.object->get_script_no(0)->get_name(), "Typed");
}
