#pragma once

#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzslotqt.h"

#include <QString>

#include <ostream>

class QVBoxLayout;
class WZButtonBoxQt;
class WZFormQt;
class WZQuery;

// Asks for the values of a query's prompts ("$<" title ">" in its text),
// one form field per prompt labelled with its title. A typed value goes
// into its prompt at once, so it stays there whether the form ends with Ok
// or Cancel; Ok also expands the prompts into the query text, and closes
// only when that expansion parses.
class WZQueryFormQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The query is not owned and must outlive the form.
    WZQueryFormQt(WZQuery& query, QWidget* parent);
    ~WZQueryFormQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    // A field for every prompt (made the first time, found by its label
    // after that), each showing the prompt's value.
    int update_display() override;

    // Takes every prompt's supplied flag (all are cleared). When the query
    // has no prompt, or every prompt had a supplied value, nothing is asked
    // and the result is WZErrC_ok. Otherwise the form opens over parent
    // with every prompt, its end (WZErrC_ok or WZErrC_okCancel) goes to the
    // slot's finished_closing, and the result is WZErrC_okNotFinished. A
    // form that could not open is passed on.
    static int start(const WZSlotQt& slot, WZQuery& query, QWidget* parent);

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    WZFormQt* queryForm;
    WZButtonBoxQt* buttonBox;

public slots:
    void ok_pressed();
    void cancel_pressed();
    void form_changed(const QString& field, const QString& value);

private:
    WZQuery& m_query;
};

std::ostream& operator<<(std::ostream& os, const WZQueryFormQt& form);
