// The thumbnail browser.
//   Row:        pictures stand at their own size in one row, 10 apart;
//               marked ones carry a triangle at their left edge.
//   Batches:    a batch adds up to its cap; a picture that cannot be
//               loaded ends the loading with its warning.
//   Selection:  reloads keep, move or reset it; next and previous wrap;
//               the scene's selection and the frames follow the list;
//               the user's clicks select through a real view.
//   Items:      with a cache of graphics items the records keep their
//               items, and nothing is deleted twice or left dangling.
#include "LibImage/qt/wzimagebrowserqt.h"

#include "LibCore/error/wzerror.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"
#include "tests/LibImage/picturetest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QMouseEvent>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using picturetest::take_warning;
using picturetest::write_picture;

namespace {
// Gives each test a pixmap cache, a browser on it and a record of the names it announces. The
// helpers look at the browser from two sides, its own list of selected names and the items in its
// scene, because the two are kept separately and have to agree after most actions.
struct BrowserFixture : ::testing::Test
{
    std::string dir = wztest::temp_dir();
    // Declared first, so the cache outlives the browser.
    WZImageCacheQt cache{WZImageQt::e_Pixmap};
    WZImageBrowserQt browser{cache};
    std::vector<std::string> told; // every image_selected, in order

    BrowserFixture()
    {
        QObject::connect(&browser, &WZImageBrowserQt::image_selected,
                         [this](const QString& name) { told.push_back(name.toStdString()); });
    }

    // Pictures named a, b, c ... of the given widths, all 30 high.
    std::vector<std::string> pictures(const std::vector<int>& widths)
    {
        // Three widths give a.png, b.png and c.png in the test's directory. The cast turns the sum
        // back into a letter, and the names sort in the order of the row.
        std::vector<std::string> names;
        for (size_t i = 0; i < widths.size(); ++i) {
            names.push_back(dir + "/" + char('a' + i) + ".png");
            write_picture(names.back(), widths[i], 30);
        }
        return names;
    }

    // The scene also holds frames and triangles, so items of other types are skipped and the
    // picture is recognised by the file name in its data(0). The result is null if the picture is
    // not shown; tests that use it directly rely on it being there.
    QGraphicsPixmapItem* picture_of(const std::string& name) const
    {
        for (QGraphicsItem* item : browser.items()) {
            auto* picture = dynamic_cast<QGraphicsPixmapItem*>(item);
            if (picture != nullptr && picture->data(0).toString().toStdString() == name)
                return picture;
        }
        return nullptr;
    }

    // Every rectangle item in the scene counts as a selection frame, so the size of the result is
    // the number of framed pictures.
    std::vector<QGraphicsRectItem*> frames() const
    {
        std::vector<QGraphicsRectItem*> found;
        for (QGraphicsItem* item : browser.items()) {
            if (auto* frame = dynamic_cast<QGraphicsRectItem*>(item))
                found.push_back(frame);
        }
        return found;
    }

    // The selection as the browser's list has it. It can hold names whose pictures are still
    // waiting and have no item yet.
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        browser.get_all_selected(names);
        return names;
    }

    // The selection as the scene has it. Qt promises no order for selectedItems, so the tests
    // compare this only where at most one picture is selected.
    std::vector<std::string> scene_selected() const
    {
        std::vector<std::string> names;
        for (QGraphicsItem* item : browser.selectedItems())
            names.push_back(item->data(0).toString().toStdString());
        return names;
    }
};
} // namespace

TEST_F(BrowserFixture, PicturesStandInOneRowTenApartAndMarkedOnesCarryATriangle)
{
    // Four files are written but only three are loaded; the fourth is kept for add_image at the
    // end.
    const auto names = pictures({100, 50, 80, 20});
    const std::vector<std::string> shown(names.begin(), names.begin() + 3);
    ASSERT_EQ(browser.load_images(shown, {names[1]}, false, false, 10), WZErrC_ok);
    EXPECT_EQ(browser.get_nimages(), 3);

    // Each left edge is the previous one plus that picture's width plus 10: 10, then 10 + 100 + 10
    // = 120, then 120 + 50 + 10 = 180. The third is 80 wide, which leaves the next place at 270.
    const double lefts[] = {10, 120, 180};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        QGraphicsPixmapItem* item = picture_of(names[i]);
        ASSERT_NE(item, nullptr);
        // The left edge is the offset (Qt's bounding rectangle adds half a pixel).
        EXPECT_EQ(item->mapToScene(item->offset()), QPointF(lefts[i], 0));
        EXPECT_EQ(item->toolTip().toStdString(), names[i]);
        EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsSelectable);
    }

    std::vector<QGraphicsPolygonItem*> markers;
    for (QGraphicsItem* item : browser.items()) {
        if (auto* marker = dynamic_cast<QGraphicsPolygonItem*>(item))
            markers.push_back(marker);
    }
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->brush().color(), QColor(255, 120, 0));
    // The corners are compared in scene coordinates. The marked picture begins at 120, so the
    // triangle starts 5 to the right of its edge and is 10 wide.
    const QPolygonF corners = markers[0]->mapToScene(markers[0]->polygon());
    EXPECT_EQ(corners, QPolygonF({QPointF(125, 5), QPointF(135, 12), QPointF(125, 19)}));

    // The offset was left at 270: the next picture starts there.
    EXPECT_EQ(browser.add_image(names[3]), WZErrC_okSucceeded);
    EXPECT_EQ(picture_of(names[3])->offset(), QPointF(270, 0));
    // The scene's rectangle has grown with the added picture and keeps a margin of 10 on all four
    // sides.
    EXPECT_EQ(browser.sceneRect(), browser.itemsBoundingRect().adjusted(-10, -10, 10, 10));
}

TEST_F(BrowserFixture, ABatchAddsUpToItsCapAndTheRestWaits)
{
    const auto names = pictures({10, 10, 10, 10, 10, 10, 10});
    const struct
    {
        const char* name;
        int count;
        int cap;
        // For seven names and a cap of 3 the counts are 3, 6 and 7: the last batch takes the
        // single name left over.
        std::vector<int> batches; // pictures shown after each batch
    } cases[] = {
        {"seven names, cap 3", 7, 3, {3, 6, 7}},
        {"a cap past the end takes the whole list", 5, 50, {5}},
        {"a cap of 0 still adds one name", 2, 0, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> list(names.begin(), names.begin() + c.count);
        // With oneBatch the call stops after the first batch, and the remaining names wait for
        // load_next.
        ASSERT_EQ(browser.load_images(list, {}, false, /*oneBatch=*/true, c.cap), WZErrC_ok);
        std::vector<int> shown{browser.get_nimages()};
        // The loop ends only because each batch adds at least one name. That is why the cap of 0
        // matters: two names give 1 and then 2 instead of waiting for ever.
        while (browser.get_npending() > 0) {
            ASSERT_EQ(browser.load_next(c.cap), WZErrC_ok);
            shown.push_back(browser.get_nimages());
        }
        EXPECT_EQ(shown, c.batches);
    }
}

TEST_F(BrowserFixture, APictureThatCannotBeLoadedEndsTheLoadingWithItsWarning)
{
    const auto names = pictures({10, 10});
    const std::string missing = dir + "/missing.png";
    // The missing file stands between two good ones, so the test shows that loading stops there
    // and does not skip ahead.
    const int ret = browser.load_images({names[0], missing, names[1]}, {}, false, false, 10);
    EXPECT_TRUE(iswzwarn(ret));
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and lets more follow. take_warning also clears the error for later tests.
    EXPECT_EQ(take_warning().text.rfind("Could not open " + missing, 0), 0u);
    EXPECT_EQ(browser.get_nimages(), 1);
    // Only the last name still waits. The one that failed is counted neither as shown nor as
    // pending.
    EXPECT_EQ(browser.get_npending(), 1);
}

TEST_F(BrowserFixture, AReloadKeepsMovesOrResetsTheSelection)
{
    const auto n = pictures({10, 10, 10, 10, 10});
    const struct
    {
        const char* name;
        std::vector<std::string> before; // loaded first; its first name is selected
        int select;                      // then this one is selected (-1: none)
        std::vector<std::string> after;
        bool reset;
        std::vector<std::string> expectSelected;
        // An empty list means that image_selected is not sent at all, whereas a list with one
        // empty string means it is sent once with an empty name. As an example of the place rule,
        // b is at index 1 of a, b, c; when d, e, a replace them, index 1 is e, so e is selected
        // and told.
        std::vector<std::string> expectTold; // during the reload
    } cases[] = {
        {"a list that still holds it keeps it, untold", {n[0], n[1], n[2]}, 1, {n[3], n[1]}, false, {n[1]}, {}},
        {"without it, the name at its place", {n[0], n[1], n[2]}, 1, {n[3], n[4], n[0]}, false, {n[4]}, {n[4]}},
        {"past the end, the last name", {n[0], n[1], n[2]}, 2, {n[3], n[4]}, false, {n[4]}, {n[4]}},
        {"nothing selected before: the first", {n[0]}, -1, {n[3], n[4]}, false, {n[3]}, {n[3]}},
        {"an empty list: nothing", {n[0], n[1]}, 0, {}, false, {}, {""}},
        {"reset: the first picture", {n[0], n[1], n[2]}, 2, {n[3], n[2]}, true, {n[3]}, {n[3]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(browser.load_images(c.before, {}, false, false, 10), WZErrC_ok);
        // The load has already selected the first name, so the case's own choice is made on top of
        // it. An empty name takes the selection away.
        ASSERT_EQ(browser.select_image(c.select < 0 ? "" : c.before[static_cast<size_t>(c.select)]), WZErrC_ok);
        // The list is emptied too, so that the reload starts with neither a selection nor old
        // names to go by.
        if (c.select < 0)
            browser.load_images({}, {}, false, false, 10); // nothing selected now
        // Drops the names told during the preparation, so that only those of the reload are
        // compared.
        told.clear();
        ASSERT_EQ(browser.load_images(c.after, {}, c.reset, false, 10), WZErrC_ok);
        EXPECT_EQ(selected(), c.expectSelected);
        EXPECT_EQ(scene_selected(), c.expectSelected);
        EXPECT_EQ(told, c.expectTold);
    }
}

TEST_F(BrowserFixture, ResetFindsTheFirstPictureUnderItsMarker)
{
    const auto names = pictures({40, 40});
    // The first picture is also marked, so a triangle lies on top of it. The reset must select the
    // picture and not stop at the marker.
    ASSERT_EQ(browser.load_images(names, {names[0]}, /*resetSelection=*/true, false, 10), WZErrC_ok);
    EXPECT_EQ(selected(), std::vector<std::string>{names[0]});
}

TEST_F(BrowserFixture, NextAndPreviousWrapAroundTheRow)
{
    const auto n = pictures({10, 10, 10});
    ASSERT_EQ(browser.load_images(n, {}, false, false, 10), WZErrC_ok);
    const struct
    {
        const char* name;
        std::string from;
        bool next;
        std::string expect;
    } cases[] = {
        {"next on the last selects the first", n[2], true, n[0]},
        {"next in the middle", n[1], true, n[2]},
        {"previous on the first selects the last", n[0], false, n[2]},
        {"previous in the middle", n[1], false, n[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case chooses its own starting picture, so the cases do not depend on one another.
        // What this tells is cleared next.
        ASSERT_EQ(browser.select_image(c.from), WZErrC_ok);
        told.clear();
        ASSERT_EQ(c.next ? browser.next_image() : browser.previous_image(), WZErrC_ok);
        EXPECT_EQ(selected(), std::vector<std::string>{c.expect});
        // The scene's selection follows: the old picture is no longer in it.
        EXPECT_EQ(scene_selected(), std::vector<std::string>{c.expect});
        EXPECT_EQ(told, std::vector<std::string>{c.expect});
        // Exactly one frame means that the frame of the picture left behind has gone.
        ASSERT_EQ(frames().size(), 1u);
        // The frame stands 1 outside the item's bounds at the left and top and 2 at the right and
        // bottom. A 10 wide picture at 10 has bounds from 9.5 to 20.5, so its frame runs from 8.5
        // to 22.5.
        const QRectF r = picture_of(c.expect)->sceneBoundingRect();
        EXPECT_EQ(frames()[0]->rect(),
                  QRectF(QPointF(r.left() - 1, r.top() - 1), QPointF(r.right() + 2, r.bottom() + 2)));
        EXPECT_EQ(frames()[0]->pen(), QPen(QColor(255, 0, 0), 4));
    }

    // Without a selection there is no picture to step from: both calls still return ok, but they
    // select nothing and tell nobody.
    ASSERT_EQ(browser.select_image(""), WZErrC_ok);
    told.clear();
    EXPECT_EQ(browser.next_image(), WZErrC_ok);
    EXPECT_EQ(browser.previous_image(), WZErrC_ok);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(told.empty());
}

TEST_F(BrowserFixture, SelectAllTakesTheShownAndTheWaitingNames)
{
    const auto n = pictures({10, 10, 10});
    // With a cap of 2, two pictures are shown and the third name waits.
    ASSERT_EQ(browser.load_images(n, {}, false, /*oneBatch=*/true, 2), WZErrC_ok);
    told.clear();
    ASSERT_EQ(browser.select_all(), WZErrC_ok);
    // The waiting name is selected as well, although it has no item yet, which is why only two
    // frames are expected below.
    EXPECT_EQ(selected(), n);
    // However many names are selected, image_selected is sent once, with the first.
    EXPECT_EQ(told, std::vector<std::string>{n[0]});
    EXPECT_EQ(frames().size(), 2u);
    // The waiting one is framed as it arrives.
    ASSERT_EQ(browser.load_next(2), WZErrC_ok);
    EXPECT_EQ(frames().size(), 3u);
}

TEST_F(BrowserFixture, NextImageNameWalksTheRowThenTheWaitingNames)
{
    const auto n = pictures({10, 10, 10});
    ASSERT_EQ(browser.load_images(n, {}, false, /*oneBatch=*/true, 2), WZErrC_ok);
    const struct
    {
        const char* name;
        // The row holds a and b while c waits, so the names are walked as a, b, c and back to a.
        std::string of;
        std::string expect;
    } cases[] = {
        {"from the row into the waiting names", n[1], n[2]},
        {"the last waiting name wraps to the first shown", n[2], n[0]},
        {"a name not there", dir + "/other.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser.next_image_name(c.of), c.expect);
    }
    // A picture alone in the row has no next one: the answer is empty, not its own name.
    ASSERT_EQ(browser.load_images({n[0]}, {}, false, false, 2), WZErrC_ok);
    EXPECT_EQ(browser.next_image_name(n[0]), "");
}

TEST_F(BrowserFixture, TheUsersClicksSelectThroughAView)
{
    const auto n = pictures({60, 60, 60});
    // The view is local and the scene belongs to the fixture, so the view goes first.
    QGraphicsView view(&browser);
    view.resize(400, 200);
    view.show();
    ASSERT_EQ(browser.load_images(n, {}, false, false, 10), WZErrC_ok);
    told.clear();

    // Sends a press and a release to the viewport, which is where a graphics view takes its mouse
    // input. The position is mapped anew for each click, because the place of the scene in the
    // view depends on its size at that moment. sendEvent delivers at once, so the results can be
    // checked right after the call.
    auto click = [&](QPointF scenePos, Qt::KeyboardModifiers modifiers) {
        const QPoint at = view.mapFromScene(scenePos);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.viewport(), &press);
        // No button is held any more once the release arrives, hence NoButton for the state beside
        // LeftButton as the cause.
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(view.viewport(), &release);
    };

    // The pictures are 60 wide and begin at 10, 80 and 150. So x = 100 falls into the second and x
    // = 30 into the first, and y = 15 is half their height.
    click(QPointF(100, 15), Qt::NoModifier); // the second picture
    EXPECT_EQ(selected(), std::vector<std::string>{n[1]});
    EXPECT_EQ(told, std::vector<std::string>{n[1]});

    click(QPointF(30, 15), Qt::ControlModifier); // the first one as well
    // The list comes back in the order of the row, while `told` below keeps the order of the
    // clicks.
    EXPECT_EQ(selected(), (std::vector<std::string>{n[0], n[1]}));
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(told, (std::vector<std::string>{n[1], n[0]}));

    // Empty space empties the scene's selection; the list stays.
    click(QPointF(100, 100), Qt::NoModifier);
    // The click at y = 100 was well below the pictures, which are 30 high.
    EXPECT_TRUE(browser.selectedItems().isEmpty());
    EXPECT_EQ(selected(), (std::vector<std::string>{n[0], n[1]}));
}

TEST_F(BrowserFixture, AReloadReusesItsPicturesWithoutDecodingThemAgain)
{
    const auto n = pictures({30, 40});
    ASSERT_EQ(browser.load_images(n, {}, false, false, 10), WZErrC_ok);
    // The item itself is remembered, so that the reload can be shown to keep it and not merely to
    // make an equal one.
    QGraphicsPixmapItem* first = picture_of(n[0]);
    for (const std::string& name : n)
        std::remove(name.c_str()); // a second decode would fail now
    ASSERT_EQ(browser.load_images({n[1], n[0]}, {}, false, false, 10), WZErrC_ok);
    EXPECT_EQ(picture_of(n[0]), first);
    // The order is now reversed: the 40 wide picture stands at 10, so this one follows at 10 + 40
    // + 10 = 60.
    EXPECT_EQ(picture_of(n[0])->offset(), QPointF(60, 0));
    // With the files gone, an attempt to read them again would have left an error pending.
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}

// Uses its own cache, since the fixture's holds pixmaps and not graphics items. Here the scene
// shows the very items that belong to the cache's records, so the test takes browser and records
// away in turn and checks that the other side copes.
TEST(WZImageBrowserQt, WithACacheOfItemsTheRecordsKeepTheirPictures)
{
    const std::string dir = wztest::temp_dir();
    const std::string a = dir + "/a.png";
    const std::string b = dir + "/b.png";
    write_picture(a, 40, 30);
    write_picture(b, 20, 30);
    WZImageCacheQt cache(WZImageQt::e_PixmapItem);
    // Held by pointer so that the test can destroy the browser while the cache lives on.
    auto browser = std::make_unique<WZImageBrowserQt>(cache);

    ASSERT_EQ(browser->load_images({a, b}, {a}, false, false, 10), WZErrC_ok);
    WZImageQt* record = cache.get_image(a);
    EXPECT_TRUE(record->in_use());
    // The record's own item is in the scene, not a copy of it.
    EXPECT_EQ(record->get_pixmap_item()->scene(), browser.get());

    // Emptied, then the records go while out of the scene: nothing of
    // theirs is kept by the browser.
    browser->clear_images();
    EXPECT_FALSE(record->in_use());
    // From here `record` is not used until it has been fetched again after the reload.
    cache.remove_image(a);
    ASSERT_EQ(cache.unload_image(b), WZErrC_ok);
    // Both pictures must load once more, and the marker on the first must not trip over anything
    // left from the earlier round.
    ASSERT_EQ(browser->load_images({a, b}, {a}, false, false, 10), WZErrC_ok);
    EXPECT_EQ(browser->get_nimages(), 2);

    // The browser goes first: the records keep their items.
    record = cache.get_image(a);
    // QGraphicsScene deletes the items still in it when it is destroyed, so the records' items
    // have to leave the scene before that happens.
    browser.reset();
    EXPECT_FALSE(record->in_use());
    EXPECT_NE(record->get_pixmap_item(), nullptr);
}
