/*
 * Runs the typed phrase as a database query once, then walks through the stored matches on later
 * presses. start has to come first, because a press does nothing while no database is set.
 * m_newSearch decides between the two kinds of press: start and any change of the phrase set it, a
 * query that ran clears it, and a query that failed leaves it set so that the next press tries
 * again. The search slot, fill_results and get_selected share m_result and m_selected, the matches
 * and the place among them.
 */
#include "LibDatabase/qt/wzsearchfieldqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzquerycondregex.h"
#include "LibDatabase/db/wzquerycondspec.h"
#include "LibDatabase/db/wzquerycondtext.h"
#include "LibDatabase/db/wzqueryfield.h"
#include "LibDatabase/db/wzqueryid.h"
#include "LibDatabase/qt/wzbarframeqt.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QSpacerItem>
#include <QVBoxLayout>

// This prefix itself begins with C_VarSearchOpen, so run_query has to test for it first. Otherwise
// "$<Spec>=Person" would be taken as a search for a variable named Spec.
const std::string WZSearchFieldQt::C_SpecSearch = "$<Spec>=";
const std::string WZSearchFieldQt::C_VarSearchOpen = "$<";
const std::string WZSearchFieldQt::C_VarSearchClose = ">=";

WZSearchFieldQt::WZSearchFieldQt(QWidget* parent)
    : QWidget(parent)
    , m_db(nullptr)
    , m_newSearch(true)
    , m_selected(0)
{
    build_form();
    set_defaults(true);
}

WZSearchFieldQt::~WZSearchFieldQt() = default;

void WZSearchFieldQt::build_form()
{
    const WZBarFrameQt frame(*this, "WZSearchFieldQt", 943, 33, 5, 5);
    verticalLayout = frame.verticalLayout;
    mainFrame = frame.mainFrame;
    horizontalLayout = frame.horizontalLayout;
    setWindowTitle("Form");
    searchField = new QLineEdit(mainFrame);
    searchField->setObjectName("searchField");
    searchField->setToolTip("The phrase to search for");
    horizontalLayout->addWidget(searchField, 1);
    searchButton = new QPushButton(mainFrame);
    searchButton->setObjectName("searchButton");
    searchButton->setFlat(true);
    searchButton->setMaximumSize(24, 24);
    // The library's own image: no resource set supplies ":/images/32/".
    searchButton->setIcon(QIcon(":/LibGui/images/32/Find.png"));
    searchButton->setToolTip("Search for the entered phrase");
    horizontalLayout->addWidget(searchButton);
    tabCheckBox = new QCheckBox("results page", mainFrame);
    tabCheckBox->setObjectName("tabCheckBox");
    tabCheckBox->setToolTip("Display the results in a separate tab");
    horizontalLayout->addWidget(tabCheckBox);
    horizontalLayout->addItem(new QSpacerItem(20, 18, QSizePolicy::Expanding, QSizePolicy::Minimum));
    closeButton = new QPushButton(mainFrame);
    closeButton->setObjectName("closeButton");
    closeButton->setFlat(true);
    closeButton->setMaximumSize(24, 24);
    closeButton->setIcon(QIcon(":/LibGui/images/32/Close.png"));
    closeButton->setToolTip("Close the search bar.");
    horizontalLayout->addWidget(closeButton);
    // Qt pairs the on_<object name>_<signal> slots with child widgets by object name, so this has
    // to follow the setObjectName calls. Renaming a widget or a slot on one side only breaks the
    // pair without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// Unbinds the bar from its database, so presses do nothing until the next start. The phrase and
// the tick in the form stay as they are.
void WZSearchFieldQt::set_defaults(bool)
{
    m_db = nullptr;
    m_objectType.clear();
    m_showField.clear();
    m_result.set_defaults(true);
    m_newSearch = true;
    m_selected = 0;
}

void WZSearchFieldQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSearchFieldQt", os, indent);
    d.add_entry("m_objectType", m_objectType);
    d.add_entry("m_showField", m_showField);
    d.add_entry("m_result", std::to_string(m_result.get_nids()) + " rows");
    d.add_entry("m_newSearch", m_newSearch ? "true" : "false");
    d.add_entry("m_selected", std::to_string(m_selected));
}

std::ostream& operator<<(std::ostream& os, const WZSearchFieldQt& bar)
{
    bar.dump(os, 0);
    return os;
}

// Only the address of db is kept, so db has to outlive the searches made from the bar. With an
// empty text the old phrase stays in the field, selected so that typing replaces it, and nothing
// is searched until a press.
int WZSearchFieldQt::start(const WZDatabase& db, const std::string& objectType, const std::string& showField,
                           const std::string& text)
{
    show();
    searchField->setFocus();
    searchField->selectAll();
    m_db = &db;
    m_objectType = objectType;
    m_showField = showField;
    // Set here and not left to the textChanged slot: QLineEdit emits no textChanged when the new
    // text equals the old, and the same phrase must still be run against the new database.
    m_newSearch = true;
    m_selected = 0;
    if (!text.empty()) {
        searchField->setText(QString::fromStdString(text));
        on_searchButton_pressed();
    }
    return WZErrC_ok;
}

std::string WZSearchFieldQt::get_search_text() const
{
    return searchField->text().toUtf8().toStdString();
}

void WZSearchFieldQt::fill_results(WZQueryResult& result) const
{
    result = m_result;
}

// The old rows stay in m_result until the next query, but a press no longer steps through them.
void WZSearchFieldQt::on_searchField_textChanged(const QString&)
{
    m_newSearch = true;
    m_selected = 0;
}

void WZSearchFieldQt::on_searchField_returnPressed()
{
    on_searchButton_pressed();
}

void WZSearchFieldQt::on_closeButton_pressed()
{
    hide();
}

bool WZSearchFieldQt::run_query()
{
    const std::string phrase = get_search_text();
    WZQuery query;
    // A phrase shorter than the prefix simply compares unequal. For "$<Spec>=Person" the prefix is
    // 8 characters long and substr(8) leaves "Person".
    if (phrase.compare(0, C_SpecSearch.size(), C_SpecSearch) == 0) {
        // The qualifier needs a value to be stored: derived specs are left out.
        query.add_condition(new WZQueryCondSpec(m_objectType, phrase.substr(C_SpecSearch.size()),
                                                WZQueryCondSpec::C_QualExact + "=yes"));
    } else if (phrase.compare(0, C_VarSearchOpen.size(), C_VarSearchOpen) == 0) {
        // Only the first ">=" separates: a value may hold further ones.
        const size_t close = phrase.find(C_VarSearchClose, C_VarSearchOpen.size());
        if (close == std::string::npos)
            return false;
        // For "$<city>=a>=b" the search starts at 2 and finds close at 6, so the tag is the 4
        // characters "city" and the value, from 8 on, is "a>=b".
        const std::string tag = phrase.substr(C_VarSearchOpen.size(), close - C_VarSearchOpen.size());
        const std::string value = phrase.substr(close + C_VarSearchClose.size());
        if (tag.empty() || value.empty())
            return false;
        query.add_condition(new WZQueryCondText(m_objectType, tag, value));
    } else {
        // Free text is found as typed: its pattern characters are escaped,
        // so "c++" or "a.b" are searched for literally.
        const std::string literal = QRegExp::escape(QString::fromStdString(phrase)).toStdString();
        // The ".*" on both sides lets the phrase stand anywhere in a value: "a.b" is escaped to
        // "a\.b" and becomes ".*a\.b.*".
        query.add_condition(new WZQueryCondRegex(m_objectType, "*", ".*" + literal + ".*"));
    }
    query.add_field(new WZQueryField(m_showField, m_objectType, m_showField));
    m_result.set_userowheaders(false);
    const int ret = wz_pass_on(__FILE__, __LINE__, [&] { return query.execute(*m_db, m_result); });
    if (wzhandle_error(ret, 2) >= 2)
        return false;
    m_newSearch = false;
    m_selected = 0;
    return true;
}

void WZSearchFieldQt::on_searchButton_pressed()
{
    if (m_db == nullptr)
        return;
    if (m_newSearch) {
        if (!run_query())
            return;
    } else {
        // The same phrase again: no query runs, only the place moves on.
        ++m_selected;
    }
    if (tabCheckBox->isChecked()) {
        emit search_done();
        return;
    }
    // Wraps round after the last match: with 3 rows, successive presses select 0, 1, 2 and then 0
    // again. It also brings back a place that ran past the end while the results page was ticked,
    // since that path returns before this test.
    if (m_selected >= m_result.get_nids())
        m_selected = 0;
    if (m_result.get_nids() > 0)
        emit select_id(m_result.get_id_no(m_selected)->get_id_no(0));
}
