#pragma once

#include "LibDatabase/db/wzqueryresult.h"
#include "LibGui/qt/wzwindowqt.h"
#include "LibObject/object/wzid.h"

#include <QWidget>

#include <ostream>
#include <string>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class WZDatabase;

// A one-line search bar over a database's objects of some types. The
// phrase becomes a one-condition query: "$<Spec>=" and a spec name finds
// the objects of exactly that spec, "$<tag>=value" those whose variable
// has exactly that value, anything else finds the text as typed in any
// variable, in any letter case. Each press then selects the next match
// (select_id), or, with "results page" ticked, hands the whole result on
// (search_done, then fill_results).
class WZSearchFieldQt : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    static const std::string C_SpecSearch;
    static const std::string C_VarSearchOpen;
    static const std::string C_VarSearchClose;

    explicit WZSearchFieldQt(QWidget* parent = nullptr);
    ~WZSearchFieldQt() override;
    void set_defaults(bool all = true);
    void dump(std::ostream& os, int indent) const override;

    // Shows the bar over db's objects of objectType (type names joined by
    // "+"), the result showing the variable showField; with a text, puts
    // it in the field and searches at once.
    int start(const WZDatabase& db, const std::string& objectType, const std::string& showField,
              const std::string& text);
    std::string get_search_text() const;
    void fill_results(WZQueryResult& result) const;
    int get_selected() const { return m_selected; }

    QVBoxLayout* verticalLayout;
    QFrame* mainFrame;
    QHBoxLayout* horizontalLayout;
    QLineEdit* searchField;
    QPushButton* searchButton;
    QCheckBox* tabCheckBox;
    QPushButton* closeButton;

signals:
    void select_id(WZId id);
    void search_done();

public slots:
    void on_searchField_textChanged(const QString& text);
    void on_searchField_returnPressed();
    void on_searchButton_pressed();
    void on_closeButton_pressed();

private:
    void build_form();
    // A new query for the phrase into m_result; false when none ran.
    bool run_query();

    const WZDatabase* m_db;
    std::string m_objectType;
    std::string m_showField;
    WZQueryResult m_result;
    bool m_newSearch;
    int m_selected;
};

std::ostream& operator<<(std::ostream& os, const WZSearchFieldQt& bar);
