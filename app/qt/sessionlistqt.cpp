/*
 * Holds the session's rows in a vector and answers Qt's model queries from it. New content enters
 * through show_rows, which either replaces the vector under a model reset or updates just the rows
 * that differ and signals each one. data reads a row by position, while row_of and run_at
 * translate between run ids and positions, with -1 for no match.
 */
#include "app/qt/sessionlistqt.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <utility>

// A field added to Row has to be compared here too, or show_rows will miss a change in it.
bool SessionListQt::Row::operator==(const Row& other) const
{
    return goId == other.goId && complete == other.complete && isBest == other.isBest && exercise == other.exercise
           && length == other.length && best == other.best;
}

SessionListQt::SessionListQt(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// SessionViewQt::button_size measures these same two words, so a new label must be added there as
// well.
QString SessionListQt::label(const Row& row)
{
    return row.complete ? QStringLiteral("Again") : QStringLiteral("Go");
}

bool SessionListQt::show_rows(std::vector<Row> rows)
{
    // The four-iterator form also compares lengths: ids 1,2 against 1,2,3 or 2,1 lead to a reset,
    // while two empty lists count as the same.
    const bool sameRuns = std::equal(m_rows.begin(), m_rows.end(), rows.begin(), rows.end(),
                                     [](const Row& a, const Row& b) { return a.goId == b.goId; });
    if (!sameRuns) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return true;
    }
    // The same runs in the same order: a time that moved (the open run's,
    // at every cycle), a best or a run finished changes its row alone.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        // Stored before the signal, because views read the new values back through data when it
        // arrives.
        m_rows[i] = std::move(rows[i]);
        const int row = static_cast<int>(i);
        emit dataChanged(index(row, 0), index(row, E_Columns - 1));
    }
    return false;
}

int SessionListQt::row_of(int goId) const
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [goId](const Row& row) { return row.goId == goId; });
    return found != m_rows.end() ? static_cast<int>(found - m_rows.begin()) : -1;
}

int SessionListQt::run_at(int row) const
{
    // The view passes currentIndex().row(), which is -1 when there is no current row; the range
    // check turns that into "no run".
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)].goId : -1;
}

int SessionListQt::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; this keeps the list flat in a tree
    // view.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SessionListQt::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : E_Columns;
}

QString SessionListQt::text(const Row& row, int column) const
{
    switch (column) {
    case E_Button:
        return label(row);
    case E_Exercise:
        return QString::fromStdString(row.exercise);
    case E_Time:
        return QString::fromStdString(row.length);
    case E_Best:
        return QString::fromStdString(row.best);
    default:
        return QString();
    }
}

QVariant SessionListQt::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return QVariant();
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(row, index.column());
    case Qt::BackgroundRole:
        if (index.column() == E_Time && row.isBest)
            return QBrush(QColor(255, 255, 0, 128));
        return QVariant();
    case C_RunRole:
        return row.goId;
    default:
        return QVariant();
    }
}

QVariant SessionListQt::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // Titles stand in the order of the Column enum and must move with it.
    static const char* const titles[E_Columns] = {"Go", "Exercise", "Time", "Best"};
    if (role == Qt::DisplayRole && section >= 0 && section < E_Columns)
        return QString::fromLatin1(titles[section]);
    // Over the picture, lighter than the rows.
    if (role == Qt::BackgroundRole)
        return QBrush(QColor(255, 255, 255, 200));
    return QVariant();
}

Qt::ItemFlags SessionListQt::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
