#pragma once

#include "LibCore/values/wzidstring.h"

#include <QAbstractItemModel>

#include <iosfwd>
#include <string>
#include <vector>

// A flat one-column model of (id, text) entries with a set of selected id
// numbers, for list views that address data by role name: "value" (257)
// the text, "id" (258) the id number, "selected" (259) whether it is
// selected. Rows are found by the id number of their identifier.
class WZStringIdModelQt : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum E_Role { R_Value = Qt::UserRole + 1, R_Id = Qt::UserRole + 2, R_Selected = Qt::UserRole + 3 };

    explicit WZStringIdModelQt(QObject* parent = nullptr);
    explicit WZStringIdModelQt(const WZIdString& entries, QObject* parent = nullptr);
    // Copies and assignment take the entries only, never the selection.
    WZStringIdModelQt(const WZStringIdModelQt& other);
    ~WZStringIdModelQt() override;
    WZStringIdModelQt& operator=(const WZStringIdModelQt& other);
    bool operator==(const WZStringIdModelQt& other) const;
    void set_defaults(bool bases);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Any other role, the display role too, gives an empty text.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    virtual void dump(std::ostream& os, int indent) const;

    // Appends without telling views: for filling before a view shows it.
    void add(int id, const std::string& text, bool selected);
    // The first row whose identifier is exactly (id, -1, -1); -1 when none.
    int get_id_row(int id) const;
    // -1 for a row outside the list.
    int get_row_id(int row) const;
    const std::vector<int>& get_selected() const { return m_selected; }
    // Replaces the selection as given (order kept) and resets views.
    void set_selected(const std::vector<int>& ids);
    // Selects or deselects the row's id, then sorts the selection; resets
    // views.
    void toggle_selected(int row);

private:
    WZIdString m_entry;
    std::vector<int> m_selected;
};

std::ostream& operator<<(std::ostream& os, const WZStringIdModelQt& model);
