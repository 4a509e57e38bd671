// The document window's forms over an object's variables, and its way into
// the schema dialog and the script editor.
//   Forms:   fields by constraint, labels for derived values, one field per
//            tag however often loaded; typed values stored normalised.
//   Schema:  unsaved changes offer a saved copy first ("Spec Edit"); a
//            spec's failing script opens the dialog on it, an object's
//            opens "Script Edit".
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibDatabase/qt/wzscripteditqt.h"
#include "LibDatabase/qt/wzspeclistqt.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzformqt.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/LibDatabase/schematestutil.h"
#include "tests/LibGui/modaldialog.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

#include <string>
#include <vector>

namespace {

// The name inside $<...> is the tag the tests look fields up by. Five variables start empty
// through init and differ only in their constraint, which decides the kind of field. total is
// computed by eval, so it becomes a label even though its constraint is int, the same as count's.
const char* const C_ItemSpec = "$<price> = init(\"\");\n"
                               "constrain $<price> float \"%.2f\";\n"
                               "$<when> = init(\"\");\n"
                               "constrain $<when> date;\n"
                               "$<count> = init(\"\");\n"
                               "constrain $<count> int;\n"
                               "$<spent> = init(\"\");\n"
                               "constrain $<spent> duration;\n"
                               "$<size> = init(\"\");\n"
                               "constrain $<size> choice \"S,M,L\";\n"
                               "$<total> = eval(\"7\");\n"
                               "constrain $<total> int;\n";

} // namespace

TEST(WZDBManagerQtForms, FieldsFollowTheConstraintsAndASecondLoadAddsNone)
{
    schematest::Doc doc;
    WZDBObject* item = doc.object_of(*doc.spec("Item", C_ItemSpec));
    WZFormQt form;
    ASSERT_EQ(WZDBManagerQt::load_form(doc.db, *item, false, false, false, form), WZErrC_ok);
    // The count after the first load is the baseline, so the check holds whatever number of items
    // the form creates. A second load into the same form must find the existing fields by tag
    // instead of appending new ones.
    const int fields = form.get_nitems();
    ASSERT_EQ(WZDBManagerQt::load_form(doc.db, *item, false, false, false, form), WZErrC_ok);
    EXPECT_EQ(form.get_nitems(), fields);
    const struct
    {
        const char* tag;
        int type;
    } cases[] = {
        {"price", WZFormItemQt::E_Float},    {"when", WZFormItemQt::E_Date},   {"count", WZFormItemQt::E_Int},
        {"spent", WZFormItemQt::E_Duration}, {"size", WZFormItemQt::E_Choice}, {"total", WZFormItemQt::E_Label},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const WZFormItemQt* field = form.get_item_by_tag(c.tag);
        // A missing field ends the test here, before the pointer is used; SCOPED_TRACE names the
        // tag that failed.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->get_type(), c.type);
    }
    // The quoted list of the constraint is split at its commas and keeps its order, so "S,M,L"
    // gives three choices.
    EXPECT_EQ(form.get_item_by_tag("size")->get_choices(), (std::vector<std::string>{"S", "M", "L"}));
}

TEST(WZDBManagerQtForms, TypedValuesAreStoredNormalisedAndEmptyStaysEmpty)
{
    schematest::Doc doc;
    WZDBObject* item = doc.object_of(*doc.spec("Item", C_ItemSpec));
    // The rows share one item and run in order, so their sequence matters. The empty price comes
    // after 3.14 was stored and the empty count after 42, which makes those rows prove that a
    // value can be cleared. when and spent have not been written before, so their rows show that
    // saving an empty text does not turn into a default date or a zero duration.
    const struct
    {
        const char* name;
        const char* tag;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"a float takes the format of its constraint", "price", "3.14159", "3.14"},
        {"an integer is read as a number", "count", "0042", "42"},
        {"an empty float stays empty", "price", "", ""},
        {"an empty date stays empty", "when", "", ""},
        {"an empty integer stays empty", "count", "", ""},
        {"an empty duration stays empty", "spent", "", ""},
        {"a choice is stored as typed", "size", "M", "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that an empty message afterwards proves save_value cleared it, not
        // merely that it left it alone.
        std::string message = "left over";
        EXPECT_EQ(WZDBManagerQt::save_value(c.tag, c.typed, *item, false, message), WZErrC_ok);
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(item->get_var_by_tag(c.tag, false)->get_value(), c.stored);
    }
}

namespace {

// A document window over a document with unsaved changes.
struct WindowDoc : schematest::Doc
{
    // The base class is built before the window member and destroyed after it, so db exists for
    // the window's whole life.
    WindowDoc()
        : window(db)
    {
    }
    docwin::TestWindow window;
};

} // namespace

TEST(WZDBManagerQtForms, UnsavedChangesOfferACopyBeforeTheSchemaDialog)
{
    WindowDoc doc;
    doc.spec("Task", "$<Title> = init(\"\");\n");
    // Adding the spec is what makes the document unsaved. Without that state the question about a
    // copy would have no cause, so the test stops here if it does not hold.
    ASSERT_TRUE(doc.window.needs_save());
    // "No" declines the copy, and the schema dialog must still open after that answer.
    overlaytest::Answers answers({"No"});
    int dialogs = 0;
    // An ASSERT inside the lambda leaves only the lambda. If another kind of dialog turns up,
    // dialogs stays 0 and the wait below fails as well.
    schematest::on_each_dialog(answers, [&](QWidget* widget) {
        auto* dialog = qobject_cast<WZSpecListQt*>(widget);
        ASSERT_NE(dialog, nullptr);
        ++dialogs;
        dialog->close_pressed();
    });
    EXPECT_EQ(doc.window.start_speclist(), WZErrC_ok);
    // Waits for the dialog instead of expecting it to be finished when start_speclist returns.
    // Exactly one must have been handled.
    ASSERT_TRUE(overlaytest::run_until([&] { return dialogs == 1; }));
    guitest::settle();
    // Guards the index below. Further questions are tolerated, but the one about the copy has to
    // come first.
    ASSERT_GE(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].title, "Spec Edit");
    EXPECT_EQ(answers.shown()[0].message, "Do you want to save a copy of your data before you modify the specs?");
}

TEST(WZDBManagerQtForms, AFailingScriptOpensItsEditor)
{
    const struct
    {
        const char* name;
        bool ofSpec;
    } cases[] = {
        {"a spec's script opens the schema dialog on the spec", true},
        {"an object's script opens the script editor", false},
    };
    // Each row builds its own document and window, so the error of one script cannot reach the
    // other case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDoc doc;
        WZObjectSpec* task = doc.spec("Task", c.ofSpec ? "$<Title> = init(\"\");\n"
                                                         "@Script Check >\"var a;\nvar b;\n\nthrow 'late';\"<;\n"
                                                       : "$<Title> = init(\"\");\n");
        WZDBObject* object = doc.object_of(*task);
        WZDBScript* script = nullptr;
        if (c.ofSpec) {
            script = task->get_script_no(0);
        } else {
            script = new WZDBScript("Own", "var a;\nthrow 'late';\n");
            ASSERT_EQ(object->add_script(script), WZErrC_ok);
        }
        ASSERT_NE(script, nullptr);
        // The script has to fail before the window is notified, since its error text is part of
        // what is expected below. The check that follows makes sure that it really failed.
        script->run(*object, false);
        ASSERT_FALSE(script->get_error_text().empty());
        std::string seen;
        overlaytest::Answers answers({});
        // One handler serves both kinds of dialog and notes what it saw before closing it. If the
        // wrong one opens, its text does not match, and if none opens, seen stays empty; either
        // way the comparison at the end fails.
        schematest::on_each_dialog(answers, [&](QWidget* widget) {
            if (auto* dialog = qobject_cast<WZSpecListQt*>(widget)) {
                seen = dialog->resultsText->toPlainText().toStdString();
                dialog->close_pressed();
            } else if (auto* editor = qobject_cast<WZScriptEditQt*>(widget)) {
                seen = editor->windowTitle().toStdString();
                editor->cancel_pressed();
            }
        });
        doc.window.notify_triggered(WZId(WZDBManager::C_ScriptError, -1, -1));
        guitest::settle();
        // For the spec the whole results text is compared, including the leading line break, and
        // the line number counts from the start of the script, not of the spec. For the object's
        // script the window title alone tells that the editor was opened.
        const std::string expected = c.ofSpec ? "\nTask: Script Check line 4: " + script->get_error_text()
                                              : std::string("Script Edit");
        EXPECT_EQ(seen, expected);
    }
}
