#include "tests/LibDatabase/schematestutil.h"

#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/docwintest.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include <memory>

namespace schematest {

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
    WZDBObject* object = db.get_object_by_index(db.get_nobjects() - 1);
    EXPECT_EQ(db.apply_objectspec_to_db(object, spec.get_id(), true), WZErrC_ok);
    EXPECT_EQ(db.complete_operation("Add object"), WZErrC_ok);
    return object;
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
    auto seen = std::make_shared<std::vector<QPointer<QWidget>>>();
    answers.onDialog = [seen, act](QWidget* dialog) {
        for (const QPointer<QWidget>& earlier : *seen)
            if (earlier == dialog)
                return;
        seen->push_back(dialog);
        QPointer<QWidget> guarded(dialog);
        QTimer::singleShot(0, [guarded, act] {
            if (guarded)
                act(guarded);
        });
    };
}

} // namespace schematest
