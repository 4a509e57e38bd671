/*
 * Builds the fixtures of the schema tests: a loaded document filled with specs, queries and
 * objects, and a parameter store that names a scripted editor. Doc's methods put their additions
 * through the database's own calls and check the results with EXPECT, so a failed setup step is
 * reported and the test goes on. The error record and the WZParam instance are shared by the whole
 * process, so the destructors clear or release them. The remaining functions look at widgets and
 * objects, or pass dialogs on to a test's own action.
 */
#include "tests/LibDatabase/schematestutil.h"

#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamvalue.h"
#include "LibCore/param/wzparamvaluegroup.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace schematest {

// The comma operator runs app() before fresh_doc(), and path is declared before db, so the
// application is there before the file is made and the database built.
Doc::Doc()
    : path((docwin::app(), docwin::fresh_doc()))
    , db("DocWin")
{
    EXPECT_EQ(docwin::load(db, path), WZErrC_ok);
}

Doc::~Doc()
{
    get_wzerror()->clear_all();
}

WZObjectSpec* Doc::spec(const std::string& name, const std::string& text)
{
    auto* spec = new WZObjectSpec(name);
    spec->set_text(text);
    EXPECT_EQ(db.add_objectspec(spec), WZErrC_ok);
    // A faulty text is parsed too (its warning dropped): tests build it.
    dbtest::value_of([&] { return db.parse_objectspec(*spec, nullptr); });
    get_wzerror()->clear_all();
    return spec;
}

WZQuery* Doc::query(const std::string& name, const std::string& text)
{
    WZQuery* query = db.create_query();
    query->set_name(name);
    query->set_text(text);
    EXPECT_EQ(db.add_query(query), WZErrC_ok);
    return query;
}

WZDBObject* Doc::object_of(const WZObjectSpec& spec)
{
    dbtest::add_objects(db, 1);
    // The new object is taken as the last index, so nothing may be added between the two calls.
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    EXPECT_EQ(db.apply_objectspec_to_db(object, spec.get_id(), true), WZErrC_ok);
    EXPECT_EQ(db.complete_operation("Add object"), WZErrC_ok);
    return object;
}

StandInEditor::StandInEditor()
{
    const std::string script = wztest::temp_dir() + "/stand-in-editor.sh";
    // The loop leaves the final argument in `last`, so options before the file name do no harm. A
    // file holding "a" then holds "a", a line break and "# more".
    wztest::write_file(script, "#!/bin/sh\nfor last; do :; done\nprintf '\\n# more' >> \"$last\"\n");
    ::chmod(script.c_str(), 0755);
    const std::string config = wztest::temp_dir() + "/stand-in.cfg";
    wztest::write_file(config, "Editor=" + script + "\n");
    // Static, so that the argument vector stays valid after the constructor has returned.
    static std::string s_name = "SchemaTest";
    static char* s_argv[2] = {&s_name[0], nullptr};
    WZParam::release_instance();
    auto* param = new WZParam(1, s_argv, s_name, "1.0", "", "", "", "", "", "");
    WZParam::register_instance(param, true);
    WZParamValueGroup values("", "Default form", "");
    values.add_value(WZParamValue(WZParam::C_ParamEditor, "The outside editor.", false, false));
    WZParamCmdLine cmdline;
    cmdline.add_value_group(values);
    WZParamFile file(config, true);
    file.add_value_group(values);
    param->set_cmdline(cmdline);
    param->add_config_file(file);
    param->parse(nullptr);
}

StandInEditor::~StandInEditor()
{
    // The next document's application object installs its own store.
    WZParam::release_instance();
}

QAbstractButton* button_with_tip(const QWidget& strip, const std::string& tip)
{
    // rfind from position 0 can match only at the start: "Add" finds "Add note" but not "Re-Add".
    for (QAbstractButton* button : strip.findChildren<QAbstractButton*>())
        if (button->toolTip().toStdString().rfind(tip, 0) == 0)
            return button;
    return nullptr;
}

bool gone(const WZDBObject* object)
{
    return object == nullptr || object->get_obj_state() == WZDBObject::E_Deleted;
}

std::vector<std::string> rows(const WZTreeWidgetQt& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(0).toStdString());
    return texts;
}

void on_each_dialog(overlaytest::Answers& answers, const std::function<void(QWidget*)>& act)
{
    // Shared, because the handler outlives this function. QPointer turns null when a dialog is
    // destroyed, so a later dialog at the same address is not taken for one already seen.
    auto seen = std::make_shared<std::vector<QPointer<QWidget>>>();
    answers.onDialog = [seen, act](QWidget* dialog) {
        for (const QPointer<QWidget>& earlier : *seen)
            if (earlier == dialog)
                return;
        seen->push_back(dialog);
        QPointer<QWidget> guarded(dialog);
        // The dialog may be destroyed before the timer fires, hence the guarded pointer.
        QTimer::singleShot(0, [guarded, act] {
            if (guarded)
                act(guarded);
        });
    };
}

} // namespace schematest
