#pragma once

#include "LibDatabase/db/wzqueryresult.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzidlist.h"

#include <QWidget>

#include <ostream>
#include <string>

class QHBoxLayout;
class WZTableWidgetQt;

// A query result shown as a sortable grid. The user of the view fills the
// result part (assigning a result to it, say) and calls update_display.
//
// The selection is kept twice: as result rows (m_rowSelected, one id per
// distinct selected cell id, whose id number is the row's index in the
// result, so sorting the grid changes nothing) and as the first object of
// each such row (m_idSelected; rows without objects give none). Both lists
// have set behaviour and keep the order the rows were selected in; adding
// to them is a hash look-up, so selecting every row of a long result costs
// the same per row at any length.
class WZQueryResultQt : public QWidget, public WZQueryResult
{
    Q_OBJECT

public:
    // The export slot's argument under the name the slot texts use.
    using string = std::string;

    explicit WZQueryResultQt(QWidget* parent);
    ~WZQueryResultQt() override;
    // With the flag the result is emptied first; the grid sizes columns
    // without details to their contents, the result has no row headers
    // and both lists are emptied.
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Fills the grid from the result, read-only and selectable, with the
    // rows of m_rowSelected selected (an entry with sequence -1 selects its
    // whole row). The grid's own selection signals stay quiet meanwhile.
    int update_display();

    WZTableWidgetQt* get_table() const { return table; }
    const WZIdList& get_rows_selected() const { return m_rowSelected; }
    const WZIdList& get_ids_selected() const { return m_idSelected; }
    // Neither setter refreshes the grid nor signals: update_display shows
    // the new rows.
    // The rows become the list; the ids those rows' first objects.
    void set_rows_selected(const WZIdList& rows);
    // The ids become the list (also ids no row holds); the rows are those
    // whose first object id equals one of them, all parts compared, in the
    // list's order, then in row order.
    void set_ids_selected(const WZIdList& ids);

    // A name: the result as comma-separated text into that file, a failure
    // (the user warning "Could not create the file %s") passed on. No name:
    // the chooser asks for one ("Export Query as CSV File", "*.csv", from
    // the documents folder) and its answer goes to confirm_export; the
    // result is then WZErrC_ok, or the chooser's failure.
    int export_query(const std::string& fileName);

    QHBoxLayout* horizontalLayout;
    WZTableWidgetQt* table;

signals:
    void idSelected(WZId id);
    void rowSelected(int row);
    void idsSelected(WZIdList selected);

public slots:
    // The chooser's answer: an empty name (cancelled) writes nothing; a
    // failed write is shown to the user.
    void confirm_export(string fileName);
    // Takes both lists from the grid's selection. A non-empty selection
    // emits idSelected (when an object was selected), rowSelected, then
    // idsSelected; an empty one emits nothing. Ignored during a kinetic
    // scroll.
    void on_table_itemSelectionChanged();

private:
    // Adds the row's first object id to m_idSelected when the result has
    // the row and it holds an object.
    void add_first_object(int row);

    WZIdList m_rowSelected;
    WZIdList m_idSelected;
};

std::ostream& operator<<(std::ostream& os, const WZQueryResultQt& view);
