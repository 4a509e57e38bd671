#include "LibDatabase/qt/wzqueryformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzqueryprompt.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzformqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QIcon>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

WZQueryFormQt::WZQueryFormQt(WZQuery& query, QWidget* parent)
    : WZDialogQt(parent)
    , m_query(query)
{
    start_form("WZQueryFormQt", 420, 200, "Query Values");
    setWindowIcon(QIcon(":/images/wzspecedit.png"));
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    queryForm = new WZFormQt(this);
    queryForm->setObjectName("queryForm");
    verticalLayout->addWidget(queryForm, /*stretch=*/1);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZQueryFormQt::~WZQueryFormQt() = default;

void WZQueryFormQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel(this, &WZQueryFormQt::ok_pressed, this, &WZQueryFormQt::cancel_pressed);
    connect(queryForm, &WZFormQt::value_changed, this, &WZQueryFormQt::form_changed, Qt::UniqueConnection);
    // Ctrl+Return answers as Ok; Escape and the window's close control as Cancel.
    connect(this, &WZDialogQt::accept_dialog, this, &WZQueryFormQt::ok_pressed, Qt::UniqueConnection);
    connect(this, &WZDialogQt::reject_dialog, this, &WZQueryFormQt::cancel_pressed, Qt::UniqueConnection);
}

void WZQueryFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryFormQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryFormQt& form)
{
    form.dump(os, 0);
    return os;
}

int WZQueryFormQt::start(const WZSlotQt& slot, WZQuery& query, QWidget* parent)
{
    // Every flag is taken, so that a value supplied for this run does not
    // count as supplied for the next one.
    int supplied = 0;
    for (int i = 0; i < query.get_nprompts(); ++i) {
        WZQueryPrompt* prompt = query.get_prompt_no(i);
        if (prompt != nullptr && prompt->pop_supplied())
            ++supplied;
    }
    if (supplied == query.get_nprompts())
        return WZErrC_ok;

    auto* form = new WZQueryFormQt(query, parent);
    const int connected = WZ_PASS_ON(slot.connect(form, "2finished_closing(int)"));
    if (iswzwarn(connected)) {
        // Nobody would hear how the form ended: it is not shown.
        delete form;
        return connected;
    }
    const QPointer<WZQueryFormQt> guard(form);
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*form));
    if (iswzwarn(ran)) {
        // It never opened, so it will never close and delete itself.
        if (guard != nullptr && !guard->isVisible())
            guard->deleteLater();
        return ran;
    }
    return WZErrC_okNotFinished;
}

int WZQueryFormQt::update_display()
{
    for (int i = 0; i < m_query.get_nprompts(); ++i) {
        const WZQueryPrompt* prompt = m_query.get_prompt_no(i);
        if (prompt == nullptr)
            continue;
        WZFormItemQt* item = queryForm->get_item_by_tag(prompt->get_title());
        if (item == nullptr) {
            auto made = std::make_unique<WZFormItemQt>(prompt->get_title(), "", /*isLabel=*/false);
            WZ_RETURN_ON_WARN(queryForm->add_item(made.get(), -1));
            item = made.release();
        }
        item->set_value(prompt->get_value());
    }
    WZ_RETURN_ON_WARN(queryForm->update_display());
    return WZErrC_ok;
}

void WZQueryFormQt::form_changed(const QString& field, const QString& value)
{
    WZQueryPrompt* prompt = m_query.get_prompt_by_name(field.toUtf8().toStdString());
    if (prompt != nullptr)
        prompt->set_value(value.toUtf8().toStdString());
}

void WZQueryFormQt::ok_pressed()
{
    const int expanded = WZ_CATCH_VALUE(m_query.expand_prompts());
    // A value that leaves the query unreadable is shown and the form stays,
    // so that it can be put right: closing with Ok would hand the caller a
    // query that cannot run. A syntax error is only a user warning, so the
    // handled severity alone would let it through.
    const bool failed = iswzwarn(expanded);
    if (wzhandle_error(expanded, WZErrSeverityWarning) < WZErrSeverityWarning && !failed)
        dialog_done(WZErrC_ok, false);
}

void WZQueryFormQt::cancel_pressed()
{
    dialog_done(WZErrC_okCancel, false);
}
