/*
 * Shows a query result as a sortable table and keeps the user's selection as two lists, one of
 * result rows and one of first objects. When a setter replaces one list, the other is derived from
 * the result through get_id_no; a selection made in the grid rebuilds both and is then announced
 * by signals. update_display works the other way and hands the result and the row list to the
 * table. Export writes at once when a file name is given, and otherwise goes through a file
 * chooser whose answer arrives in confirm_export.
 */
#include "LibDatabase/qt/wzqueryresultqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzslotqt.h"
#include "LibGui/qt/wztablewidgetqt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>

#include <sstream>
#include <unordered_map>
#include <vector>

WZQueryResultQt::WZQueryResultQt(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName("WZQueryResultQt");
    resize(697, 464);
    setWindowTitle("Form");
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    table = new WZTableWidgetQt(this);
    table->setObjectName("table");
    table->setSortingEnabled(true);
    horizontalLayout->addWidget(table);
    // Qt connects on_table_itemSelectionChanged by its name alone, so the table must exist and be
    // called "table" before this call. Renaming either one silently ends the selection handling.
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZQueryResultQt::~WZQueryResultQt() = default;

void WZQueryResultQt::set_defaults(bool withBase)
{
    if (withBase)
        WZQueryResult::set_defaults(true);
    table->m_colSpec.set_fill_mode(WZColumnSpec::C_SizeContents);
    set_userowheaders(false);
    m_rowSelected.clear();
    m_idSelected.clear();
}

void WZQueryResultQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZQueryResultQt", os, indent);
    std::ostringstream rows;
    rows << m_rowSelected;
    d.add_entry("m_rowSelected", rows.str());
    std::ostringstream ids;
    ids << m_idSelected;
    d.add_entry("m_idSelected", ids.str());
    d.write_heading("Base Class");
    WZQueryResult::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZQueryResultQt& view)
{
    view.dump(os, 0);
    return os;
}

int WZQueryResultQt::update_display()
{
    WZ_RETURN_ON_WARN(table->populate(*this, m_rowSelected, /*read_only=*/true, /*selectable=*/true));
    return WZErrC_ok;
}

// Two rows that start with the same object add two rows but one id, so m_idSelected can be shorter
// than m_rowSelected and the two lists cannot be matched by position.
void WZQueryResultQt::add_first_object(int row)
{
    const WZQueryId* objects = get_id_no(row);
    if (objects != nullptr && objects->get_nids() > 0)
        m_idSelected.add(objects->get_id_no(0));
}

void WZQueryResultQt::set_rows_selected(const WZIdList& rows)
{
    m_rowSelected = rows;
    m_idSelected.clear();
    // Read from the copy: the argument may be m_idSelected itself.
    for (const WZId& row : get_rows_selected())
        add_first_object(row.m_id);
}

void WZQueryResultQt::set_ids_selected(const WZIdList& ids)
{
    // Copied before the rows are emptied: the argument may be m_rowSelected.
    m_idSelected = ids;
    m_rowSelected.clear();
    // The rows by their first object's id number, each list in row order:
    // every id then looks at its own rows instead of at every row.
    std::unordered_map<int, std::vector<int>> rowsOf;
    for (int row = 0; row < get_nids(); ++row) {
        const WZQueryId* objects = get_id_no(row);
        if (objects != nullptr && objects->get_nids() > 0)
            rowsOf[objects->get_id_no(0).m_id].push_back(row);
    }
    // With first objects 4, 7, 4 in rows 0, 1, 2 and the ids 7, 4 asked for, the rows become 1, 0,
    // 2.
    for (const WZId& id : get_ids_selected()) {
        const auto found = rowsOf.find(id.m_id);
        if (found == rowsOf.end())
            continue;
        // The map is keyed by the id number alone, so ids that differ in another part share an
        // entry; the full comparison sorts them out. The null and empty checks are not needed
        // again, because the map holds only rows that passed them.
        for (int row : found->second)
            if (get_id_no(row)->get_id_no(0) == id)
                m_rowSelected.add(row, -1, -1);
    }
}

void WZQueryResultQt::on_table_itemSelectionChanged()
{
    // Leaving before the lists are cleared keeps the previous selection while the grid scrolls.
    if (table->is_scrolling())
        return;
    m_rowSelected.clear();
    m_idSelected.clear();
    // The cells that QTableWidget::selectedItems gives, in its order (each
    // range of the selection, row by row, left to right; hidden, missing,
    // unselectable and disabled cells left out), but without its list of
    // every index, which on a select-all of a long result costs more than
    // all the rest.
    bool anyCell = false;
    const QItemSelection selection = table->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (table->isRowHidden(row))
                continue;
            for (int column = range.left(); column <= range.right(); ++column) {
                const QTableWidgetItem* cell = table->item(row, column);
                if (cell == nullptr || table->isColumnHidden(column))
                    continue;
                const Qt::ItemFlags flags = cell->flags();
                if (!flags.testFlag(Qt::ItemIsSelectable) || !flags.testFlag(Qt::ItemIsEnabled))
                    continue;
                anyCell = true;
                // The cell's own id is used instead of the loop's row, which is a position in the
                // grid and differs from the result row once the grid is sorted.
                const WZId id = table->get_item_id(cell);
                m_rowSelected.add(id);
                add_first_object(id.m_id);
            }
        }
    }
    // Both lists are already empty here, so the getters report the cleared selection although no
    // signal tells of it.
    if (!anyCell)
        return;
    if (m_idSelected.size() > 0)
        emit idSelected(m_idSelected.first());
    if (m_rowSelected.size() > 0)
        emit rowSelected(m_rowSelected.first_id());
    emit idsSelected(m_idSelected);
}

int WZQueryResultQt::export_query(const std::string& fileName)
{
    if (!fileName.empty()) {
        WZ_RETURN_ON_WARN(export_table(fileName));
        return WZErrC_ok;
    }
    const WZApplication* app = wzapplication();
    const std::string folder = app != nullptr ? app->get_documents_dir() : std::string();
    // The leading 1 is the code that Qt's SLOT macro puts before a slot, and the signature has to
    // name the parameter type as the class declares it.
    WZ_RETURN_ON_WARN(WZFileSelectQt::get_save_file("Export Query as CSV File", folder, "*.csv", WZWindow::is_mobile(),
                                                    WZSlotQt(this, "1confirm_export( string )"), this));
    return WZErrC_ok;
}

void WZQueryResultQt::confirm_export(string fileName)
{
    if (fileName.empty())
        return;
    // A slot has no caller to pass a failure to, so it is handled here, whereas export_query
    // returns it.
    wzhandle_error(WZ_CATCH_VALUE(export_table(fileName)), WZErrSeverityWarning);
}
