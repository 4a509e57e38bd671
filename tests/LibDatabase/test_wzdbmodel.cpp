// The database list model: refilling, row look-ups, cells and sort order.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmodel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The model under test. populate hands out a fixed list of ids, and both overrides count their
// calls, so a test can tell a refill from a reuse and a stored cell from one that was asked for.
class CountingModel : public WZDBModel
{
public:
    explicit CountingModel(WZDatabase& db)
        : WZDBModel(db)
    {
    }
    int populate(WZPtrArray<WZDBModelEntry>& entries) override
    {
        ++calls;
        for (int id : ids) {
            WZDBModelEntry* entry = new WZDBModelEntry(id);
            // Only the entry of id 30, at row 3, carries a stored value, and only for column 1. It
            // is the row that shows how an entry with values of its own is read.
            if (id == 30)
                entry->set_value(1, "cached");
            entries.push_back(entry);
        }
        return WZErrC_ok;
    }
    std::string get_id_value(int id, int column) const override
    {
        ++asked;
        return std::to_string(id) + "/" + std::to_string(column);
    }
    // Id 10 stands at rows 0 and 2, so a look-up by id has to choose; the first row is expected.
    std::vector<int> ids{10, 20, 10, 30};
    int calls = 0;
    mutable int asked = 0;
};

} // namespace

TEST(WZDBModel, RefillsOnlyAfterChanges)
{
    WZDatabase db;
    CountingModel model(db);
    // Nothing is filled before the first update, so even an id that populate would give has no row
    // yet.
    EXPECT_EQ(model.get_id_row(10), -1);
    ASSERT_EQ(model.update(), WZErrC_ok);
    EXPECT_EQ(model.calls, 1);
    ASSERT_EQ(model.update(), WZErrC_ok);
    EXPECT_EQ(model.calls, 1);
    db.mark_changed("here", true);
    ASSERT_EQ(model.update(), WZErrC_ok);
    EXPECT_EQ(model.calls, 2);
    EXPECT_EQ(model.get_nrows(), 4);
}

TEST(WZDBModel, RowsAndCells)
{
    WZDatabase db;
    CountingModel model(db);
    model.update();
    EXPECT_EQ(model.get_id_row(10), 0);
    EXPECT_EQ(model.get_id_row(99), -1);
    EXPECT_EQ(model.get_row_id(1), 20);
    // The four ids fill rows 0 to 3, so 4 is the first row past the end.
    EXPECT_EQ(model.get_row_id(4), -1);
    EXPECT_EQ(model.get_row_id(-1), -1);
    EXPECT_EQ(model.get_row_value(1, 2), "20/2");
    EXPECT_EQ(model.get_row_value(7, 0), "");
    // The look-up of "20/2" above has already raised the count.
    model.asked = 0;
    EXPECT_EQ(model.get_row_value(3, 1), "cached");
    // Once an entry has values of its own, a column it lacks reads as empty; get_id_value is not
    // asked for it, as the count below shows.
    EXPECT_EQ(model.get_row_value(3, 0), "");
    EXPECT_EQ(model.asked, 0);

    CountingModel copy(db);
    // The copy is never updated itself, so its rows and the stored cell can only come from the
    // assignment.
    copy = model;
    EXPECT_TRUE(copy == model);
    EXPECT_EQ(copy.get_row_value(3, 1), "cached");
}

TEST(WZDBModelEntry, SortOrder)
{
    auto text = [](const std::string& key) {
        WZDBModelEntry e(1);
        e.set_text_sort(key);
        return e;
    };
    auto number = [](double key) {
        WZDBModelEntry e(1);
        e.set_numeric_sort(key);
        return e;
    };
    EXPECT_TRUE(text("abd") > text("abc"));
    EXPECT_FALSE(text("abc") > text("abd"));
    EXPECT_TRUE(text("abc") > text("ab"));
    EXPECT_FALSE(text("ab") > text("ab"));
    EXPECT_TRUE(text("\xc3") > text("z")); // bytes compare unsigned

    // A numeric entry compares numbers, also against a text entry (key 0).
    WZDBModelEntry textZ = text("zzz");
    EXPECT_TRUE(number(2) > textZ);
    EXPECT_FALSE(number(NAN) > number(1));
    EXPECT_FALSE(number(1) > number(NAN));
    EXPECT_FALSE(number(NAN) == number(NAN));
    EXPECT_TRUE(number(1) == number(1));
}
