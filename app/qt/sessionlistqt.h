#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

// The rows of the main window's session list: one per run of the session,
// in the session's order, with four columns (the run's button, the
// exercise, the run's time, the exercise's best).
//
// Column 0 is drawn as a push button by the view (SessionViewQt): its text
// (Qt::DisplayRole and Qt::AccessibleTextRole) is the button's label, "Go"
// for a run still to do and "Again" for a finished one. C_RunRole holds the
// run's id in every column. A run's time that is the exercise's best is
// marked yellow (Qt::BackgroundRole of the Time column).
//
// show_rows() keeps what a view of it holds where it can: the same runs in
// the same order change only the rows that differ (dataChanged); runs added,
// removed or reordered reset the model, which the view takes in at once,
// without a widget per row.
class SessionListQt : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { E_Button, E_Exercise, E_Time, E_Best, E_Columns };
    // The run's id, in every column.
    static const int C_RunRole = Qt::UserRole;

    // One row as shown.
    struct Row
    {
        int goId = -1;
        bool complete = false;
        bool isBest = false; // the run's time is the exercise's best
        std::string exercise;
        std::string length; // the run's seconds, empty before it ran
        std::string best;   // the exercise's best seconds, empty before any
        bool operator==(const Row& other) const;
        bool operator!=(const Row& other) const { return !(*this == other); }
    };

    explicit SessionListQt(QObject* parent);

    // The label of the row's button: a finished run is practised again.
    static QString label(const Row& row);

    // Shows the rows: true when the model was reset (runs added, removed or
    // reordered), which drops a view's current row and selection; false
    // when only rows that changed were told (or none).
    bool show_rows(std::vector<Row> rows);

    const std::vector<Row>& rows() const { return m_rows; }
    // The row of the run, or -1.
    int row_of(int goId) const;
    // The run of the row, or -1 outside the list.
    int run_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString text(const Row& row, int column) const;

    std::vector<Row> m_rows;
};
