// The cloud status button: hidden while the database has no external
// copy, and a push that saves the database.
#include "LibDatabase/qt/wzcloudbuttonqt.h"
#include "tests/LibDatabase/docwintest.h"

#include <gtest/gtest.h>

#include <QWidget>

TEST(WZCloudButtonQt, WithoutCloudCopiesTheButtonStaysHiddenAndAClickSaves)
{
    docwin::app();
    docwin::QuietErrors quiet;
    docwin::CountingDB db;
    const std::string path = docwin::fresh_doc();
    ASSERT_EQ(docwin::load(db, path), WZErrC_ok);
    docwin::TestWindow window(db);
    QWidget row;
    WZCloudButtonQt button(&window, &row);
    row.show();
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.size(), QSize(28, 28));
    EXPECT_TRUE(button.isFlat());

    db.add_note("to push");
    emit window.push_state_changed();
    EXPECT_FALSE(button.isVisible()) << "still no external copy";
    EXPECT_TRUE(button.get_needs_push());
    button.click();
    EXPECT_FALSE(db.needs_save()) << "the push is a forced save";
    EXPECT_FALSE(button.get_needs_push());

    WZCloudButtonQt orphan(nullptr, &row);
    orphan.click(); // no window: nothing happens
    EXPECT_EQ(WZErrC_ok, db.unload());
}
