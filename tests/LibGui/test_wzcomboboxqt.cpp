// The id combo box: loads emit nothing and match ids exactly; the user's
// choice is reported with the item's id.
#include "LibCore/values/wzidstring.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// Checks which item becomes current after a load, an id set by code or an index change, and
// whether idSelected is emitted for it. In the first test the spy is connected before the first
// load, so its final count covers the loads and id changes there.
TEST(WZComboBoxQt, LoadingByIdMatchesExactlyAndEmitsNothing)
{
    guitest::app();
    WZComboBoxQt box;
    QSignalSpy chosen(&box, &WZComboBoxQt::idSelected);
    WZIdString list;
    list.add(WZId(3, -1, -1), "three");
    list.add(WZId(4, 0, 0), "four");
    const struct
    {
        const char* name;
        // The item is stored as 4, 0, 0, so 4, -1, -1 finds nothing and the load falls back to the
        // first item.
        WZId current;
        const char* text;
    } cases[] = {
        {"exact id", WZId(4, 0, 0), "four"},
        {"a wildcard does not match", WZId(4, -1, -1), "three"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(box.load(list, c.current), WZErrC_ok);
        EXPECT_EQ(box.get_text(), c.text);
    }
    box.set_current_id(WZId(9, -1, -1));
    EXPECT_EQ(box.get_text(), "three") << "an unknown id changes nothing";
    box.set_current_id(WZId(4, 0, 0));
    EXPECT_EQ(box.get_current_id(), WZId(4, 0, 0));
    EXPECT_EQ(chosen.count(), 0);
}

TEST(WZComboBoxQt, TextsGetTheirPositionsAsIds)
{
    guitest::app();
    WZComboBoxQt box;
    // A text's id is its position followed by two -1 parts. A text missing from the list, such as
    // z below, selects the first item.
    box.load(std::vector<std::string>{"a", "b", "c"}, "b");
    EXPECT_EQ(box.get_text(), "b");
    EXPECT_EQ(box.get_current_id(), WZId(1, -1, -1));
    box.load(std::vector<std::string>{"a", "b"}, "z");
    EXPECT_EQ(box.get_text(), "a");
    box.load(std::vector<std::string>{}, "");
    EXPECT_EQ(box.get_text(), "");
}

TEST(WZComboBoxQt, AUserChoiceReportsTheItemsId)
{
    guitest::app();
    WZComboBoxQt box;
    box.add(WZId(5, 1, 2), "five");
    box.add(WZId(6, -1, -1), "six");
    // Connected after the items are added. A filled QComboBox starts at index 0, so moving to 1 is
    // one real change.
    QSignalSpy chosen(&box, &WZComboBoxQt::idSelected);
    box.setCurrentIndex(1); // as the user's pick from the list does
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).value<WZId>(), WZId(6, -1, -1));
}
