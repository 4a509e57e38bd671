// The id-and-text list model: roles by name, rows by id number, and a
// selection that toggling keeps sorted.
#include "LibGui/qt/wzstringidmodelqt.h"

#include <gtest/gtest.h>

TEST(WZStringIdModelQt, RolesGiveTextIdAndSelectionByName)
{
    WZStringIdModelQt model;
    model.add(5, "five", true);
    model.add(2, "two", false);
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.value(257), "value");
    EXPECT_EQ(names.value(258), "id");
    EXPECT_EQ(names.value(259), "selected");
    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(model.data(first, 257).toString(), "five");
    EXPECT_EQ(model.data(first, 258).toInt(), 5);
    EXPECT_TRUE(model.data(first, 259).toBool());
    EXPECT_FALSE(model.data(model.index(1, 0), 259).toBool());
    // Qt's own display role answers with an empty string; the text is served under 257.
    EXPECT_EQ(model.data(first, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model.data(model.index(9, 0), 258).toInt(), -1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 1);
}

TEST(WZStringIdModelQt, RowsAreFoundByPlainIdsOnly)
{
    WZIdString entries;
    entries.add(WZId(3, 1, -1), "sequenced");
    entries.add(WZId(4, -1, -1), "plain");
    WZStringIdModelQt model(entries);
    EXPECT_EQ(model.rowCount(), 2);
    // Id 3 carries a second part of 1, so the lookup by number passes over it, although row 0
    // still reports 3 below. The two lookups are not inverses.
    EXPECT_EQ(model.get_id_row(3), -1);
    EXPECT_EQ(model.get_id_row(4), 1);
    EXPECT_EQ(model.get_row_id(0), 3);
    EXPECT_EQ(model.get_row_id(5), -1);
}

TEST(WZStringIdModelQt, TogglingSortsTheSelectionAndCopiesLeaveItBehind)
{
    WZStringIdModelQt model;
    model.add(5, "five", true);
    model.add(2, "two", true);
    model.add(7, "seven", false);
    EXPECT_EQ(model.get_selected(), (std::vector<int>{5, 2}));
    // The argument is a row, not an id: row 2 holds id 7. The first call selects 7 and the second
    // takes it out again, which leaves 5 and 2 sorted.
    model.toggle_selected(2);
    model.toggle_selected(2);
    EXPECT_EQ(model.get_selected(), (std::vector<int>{2, 5}));
    model.toggle_selected(0);
    EXPECT_EQ(model.get_selected(), (std::vector<int>{2}));

    WZStringIdModelQt copy(model);
    // Equality leaves the selection out: the copy has none while the model still has id 2
    // selected.
    EXPECT_TRUE(copy == model);
    EXPECT_TRUE(copy.get_selected().empty());
    // Ids are kept in the order given, even when no row has them.
    model.set_selected({9, 1});
    EXPECT_EQ(model.get_selected(), (std::vector<int>{9, 1}));
}
