#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibGui/qt/wzformitemqt.h"

#include <QWidget>

#include <iosfwd>
#include <string>

class QGridLayout;

// A form of WZFormItemQt fields in a grid: each label beside its field (two
// columns) or above it (one column). The form owns its items, fixes its own
// height to what they need and passes every item's change signals on as
// its own, so that its owner listens to one object.
//
// Columns: 1 puts every label above its field; any other positive number
// puts labels beside fields whatever the width; 0 or less chooses at every
// update_display: one column when some item's label and field together are
// wider than the form + 4 pixels, else two. The choice is remembered for
// the next pass and for the heights.
class WZFormQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZFormQt(QWidget* parent = nullptr);
    ~WZFormQt() override;
    // Deletes every item; field width 100, automatic columns, no parent.
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Takes ownership. A negative position appends, otherwise the item goes
    // before the one at `position` (0 … count). A null item appended raises
    // the owning array's assertion error; a position outside 0 … count its
    // bounds error; in both cases the form is unchanged and the item is not
    // taken. Shown by the next update_display.
    int add_item(WZFormItemQt* item, int position);
    void remove_items();
    int get_nitems() const { return m_item.size(); }
    WZFormItemQt* get_item_no(int index) const;
    // By the label as set (underscores included), byte for byte.
    WZFormItemQt* get_item_by_tag(const std::string& tag) const;
    WZFormItemQt* get_item_id(int id) const;
    // From the last item back, the first editing widget found.
    QWidget* get_last_edit_item() const;
    void select_first_field();
    // Items already added keep the width they were given.
    void set_fieldwidth(int width) { m_fieldWidth = width; }
    int get_fieldwidth() const { return m_fieldWidth; }
    void set_columns(int columns) { m_columns = columns; }
    int get_columns() const { return m_columns; }
    // Parent of the dialogs the items open; when null at display time, the
    // topmost dialog embedded in the form's window.
    void set_parent(QWidget* parent) { m_parent = parent; }
    // The columns of the last pass (2 before the first).
    int get_columns_used() const { return m_columnsUsed; }

    // Lays the items out and refreshes them; the first failing item ends
    // the pass and is passed on.
    int update_display();

signals:
    void value_changed(const QString& field, const QString& value);
    void id_changed(int id, const QString& value);

private:
    // Takes every widget out of the grid and puts them back in `columns`.
    void reflow(int columns);

    QWidget* m_parent;
    WZPtrArray<WZFormItemQt> m_item;
    int m_fieldWidth;
    int m_columns;
    QGridLayout* m_layout;
    int m_columnsUsed;
};

std::ostream& operator<<(std::ostream& os, const WZFormQt& form);
