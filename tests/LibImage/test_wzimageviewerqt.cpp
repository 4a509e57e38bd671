// The picture viewer.
//   Turns:   quarter turns rotate about the top-left corner; the scene
//            rectangle is the picture grown by 10000 on every side.
//   Cache:   a picture is decoded once; a failure or a deferred load keeps
//            the previous picture; the empty path empties the viewer.
//   Items:   the viewer deletes the items it made, never a record's item.
//   Views:   every view is fitted after a successful load.
//   Detail:  a large JPEG is decoded with the pixels the views show and
//            spans its full size in the scene; zoomed past those pixels
//            it is decoded again, finer.
#include "LibImage/qt/wzimageviewerqt.h"

#include "LibCore/error/wzerror.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"
#include "tests/LibImage/picturetest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>

#include <cstdio>
#include <memory>
#include <string>

using picturetest::take_warning;
using picturetest::write_picture;

namespace {
struct ViewerFixture : ::testing::Test
{
    std::string dir = wztest::temp_dir();
    std::string giraffe = dir + "/giraffe.png";
    std::string seal = dir + "/seal.png";
    // Declared first, so the cache outlives the viewer.
    WZImageCacheQt cache{WZImageQt::e_Pixmap};
    WZImageViewerQt viewer;

    ViewerFixture()
    {
        write_picture(giraffe, 40, 30);
        write_picture(seal, 20, 50);
    }

    QPixmap shown_pixmap() const
    {
        auto* item = dynamic_cast<QGraphicsPixmapItem*>(viewer.get_item());
        return item ? item->pixmap() : QPixmap();
    }
};
} // namespace

TEST_F(ViewerFixture, QuarterTurnsRotateThePictureAboutItsTopLeftCorner)
{
    const struct
    {
        const char* name;
        int turns;
        QRectF bounds; // of the 40 × 30 picture in the scene
    } cases[] = {
        {"no turn", 0, QRectF(0, 0, 40, 30)},
        {"one quarter turn: x from -H to 0, y from 0 to W", 1, QRectF(-30, 0, 30, 40)},
        {"half a turn", 2, QRectF(-40, -30, 40, 30)},
        {"three quarter turns", 3, QRectF(0, -40, 30, 40)},
        {"one turn back", -1, QRectF(0, -40, 30, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(viewer.load_image(giraffe, c.turns, &cache, /*defer=*/false), WZErrC_ok);
        ASSERT_NE(viewer.get_item(), nullptr);
        const QRectF bounds = viewer.get_item()->sceneBoundingRect();
        EXPECT_NEAR(bounds.left(), c.bounds.left(), 1e-6);
        EXPECT_NEAR(bounds.top(), c.bounds.top(), 1e-6);
        EXPECT_NEAR(bounds.width(), c.bounds.width(), 1e-6);
        EXPECT_NEAR(bounds.height(), c.bounds.height(), 1e-6);
        EXPECT_EQ(viewer.sceneRect(), bounds.adjusted(-10000, -10000, 10000, 10000));
        EXPECT_EQ(viewer.items().size(), 1);
        EXPECT_EQ(viewer.get_item()->toolTip().toStdString(), giraffe);
    }
}

TEST_F(ViewerFixture, APictureShownTwiceThroughTheCacheIsDecodedOnce)
{
    ASSERT_EQ(viewer.load_image(giraffe, 0, &cache, false), WZErrC_ok);
    const qint64 decoded = shown_pixmap().cacheKey();
    // A second decode would fail now.
    std::remove(giraffe.c_str());
    ASSERT_EQ(viewer.load_image(giraffe, 0, &cache, false), WZErrC_ok);
    EXPECT_EQ(shown_pixmap().cacheKey(), decoded);
    EXPECT_EQ(viewer.items().size(), 1); // the first item was replaced
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}

TEST_F(ViewerFixture, AMissingPictureWarnsAndKeepsThePreviousOne)
{
    ASSERT_EQ(viewer.load_image(giraffe, 0, &cache, false), WZErrC_ok);
    QGraphicsItem* before = viewer.get_item();
    const std::string missing = dir + "/missing.png";
    const int ret = viewer.load_image(missing, 0, &cache, false);
    EXPECT_TRUE(iswzwarn(ret));
    EXPECT_EQ(take_warning().text.rfind("Could not open " + missing, 0), 0u);
    EXPECT_EQ(viewer.get_item(), before);
    EXPECT_FALSE(viewer.pending_load());
    EXPECT_EQ(viewer.items().size(), 1);
}

TEST_F(ViewerFixture, TheEmptyPathEmptiesTheViewer)
{
    ASSERT_EQ(viewer.load_image(giraffe, 1, &cache, false), WZErrC_ok);
    const QRectF rect = viewer.sceneRect();
    EXPECT_EQ(viewer.load_image("", 0, &cache, false), WZErrC_ok);
    EXPECT_EQ(viewer.get_item(), nullptr);
    EXPECT_TRUE(viewer.items().isEmpty());
    EXPECT_EQ(viewer.sceneRect(), rect);
}

TEST_F(ViewerFixture, ADeferredLoadWaitsForThePictureAndThenShowsIt)
{
    ASSERT_EQ(viewer.load_image(giraffe, 0, &cache, false), WZErrC_ok);
    QGraphicsItem* before = viewer.get_item();
    EXPECT_EQ(viewer.load_image(seal, 0, &cache, /*defer=*/true), WZErrC_okNotFinished);
    EXPECT_TRUE(viewer.pending_load());
    EXPECT_EQ(viewer.get_item(), before);
    EXPECT_FALSE(cache.get_image(seal)->is_loaded()); // nothing decoded here

    // As the load thread would.
    ASSERT_EQ(cache.get_image(seal)->load(false), WZErrC_ok);
    EXPECT_EQ(viewer.load_image(seal, 0, &cache, /*defer=*/true), WZErrC_ok);
    EXPECT_FALSE(viewer.pending_load());
    EXPECT_EQ(shown_pixmap().size(), QSize(20, 50));
}

TEST_F(ViewerFixture, EveryViewIsFittedToThePicture)
{
    QGraphicsView wide(&viewer);
    QGraphicsView tall(&viewer);
    wide.resize(900, 700);
    tall.resize(200, 600);
    ASSERT_EQ(viewer.load_image(seal, 0, &cache, false), WZErrC_ok);
    const QRectF picture = viewer.get_item()->sceneBoundingRect();
    for (QGraphicsView* view : {&wide, &tall}) {
        const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
        EXPECT_TRUE(visible.adjusted(-1, -1, 1, 1).contains(picture));
        // One side of the picture fills the view.
        EXPECT_TRUE(visible.width() < picture.width() + 5 || visible.height() < picture.height() + 5);
    }
}

TEST(WZImageViewerQt, WithoutACacheThePictureIsReadFromItsFile)
{
    const std::string dir = wztest::temp_dir();
    const std::string giraffe = dir + "/giraffe.png";
    write_picture(giraffe, 40, 30);
    WZImageViewerQt viewer;
    ASSERT_EQ(viewer.load_image(giraffe, 0, nullptr, false), WZErrC_ok);
    auto* item = dynamic_cast<QGraphicsPixmapItem*>(viewer.get_item());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pixmap().size(), QSize(40, 30));

    // Unreadable without a cache: an empty item, nothing reported.
    ASSERT_EQ(viewer.load_image(dir + "/missing.png", 0, nullptr, false), WZErrC_ok);
    item = dynamic_cast<QGraphicsPixmapItem*>(viewer.get_item());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->pixmap().isNull());
    EXPECT_EQ(viewer.items().size(), 1);
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}

TEST(WZImageViewerQt, ARecordsItemIsShownButNeverDeletedByTheViewer)
{
    const std::string dir = wztest::temp_dir();
    const std::string giraffe = dir + "/giraffe.png";
    const std::string seal = dir + "/seal.png";
    write_picture(giraffe, 40, 30);
    write_picture(seal, 20, 50);
    WZImageCacheQt cache(WZImageQt::e_PixmapItem);
    auto viewer = std::make_unique<WZImageViewerQt>();

    ASSERT_EQ(viewer->load_image(giraffe, 1, &cache, false), WZErrC_ok);
    WZImageQt* record = cache.get_image(giraffe);
    EXPECT_EQ(viewer->get_item(), record->get_pixmap_item());
    EXPECT_TRUE(record->in_use());

    // Replaced: out of the scene, still the record's.
    ASSERT_EQ(viewer->load_image(seal, 0, &cache, false), WZErrC_ok);
    EXPECT_FALSE(record->in_use());
    ASSERT_NE(record->get_pixmap_item(), nullptr);
    EXPECT_EQ(viewer->items().size(), 1);

    // The record goes while shown: it takes its item with it.
    cache.remove_image(seal);
    EXPECT_EQ(viewer->get_item(), nullptr);
    EXPECT_TRUE(viewer->items().isEmpty());

    // Shown again and the viewer destroyed first: the item stays the record's.
    ASSERT_EQ(viewer->load_image(giraffe, 0, &cache, false), WZErrC_ok);
    viewer.reset();
    EXPECT_FALSE(record->in_use());
    EXPECT_NE(record->get_pixmap_item(), nullptr);
}

TEST(WZImageViewerQt, ALargeJpegIsDecodedForTheViewAndAgainWhenZoomedIn)
{
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/elephant.jpg";
    write_picture(path, 1600, 1200, "JPG");
    for (const bool withCache : {true, false}) {
        SCOPED_TRACE(withCache ? "through a cache of pixmaps" : "without a cache");
        WZImageCacheQt cache(WZImageQt::e_Pixmap);
        WZImageViewerQt viewer;
        QGraphicsView view(&viewer);
        view.resize(220, 180);
        view.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer.load_image(path, 1, withCache ? &cache : nullptr, false), WZErrC_ok);
        auto* item = dynamic_cast<QGraphicsPixmapItem*>(viewer.get_item());
        ASSERT_NE(item, nullptr);
        // A view of about 200 pixels: 1/4 covers it, 1/8 would not.
        EXPECT_EQ(item->pixmap().size(), QSize(400, 300));
        // The scene is that of the full picture, turned a quarter.
        const QRectF bounds = item->sceneBoundingRect();
        EXPECT_NEAR(bounds.left(), -1200, 1e-6);
        EXPECT_NEAR(bounds.width(), 1200, 1e-6);
        EXPECT_NEAR(bounds.height(), 1600, 1e-6);
        EXPECT_EQ(viewer.sceneRect(), bounds.adjusted(-10000, -10000, 10000, 10000));

        // Painted at the fit: sharp enough, nothing decoded again.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(item->pixmap().size(), QSize(400, 300));

        // Zoomed in eight times: the full picture.
        viewer.zoom(8.0);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        ASSERT_EQ(viewer.get_item(), item);
        EXPECT_EQ(item->pixmap().size(), QSize(1600, 1200));
        EXPECT_EQ(item->sceneBoundingRect(), bounds) << "the scene does not move";
        if (withCache) {
            ASSERT_NE(cache.get_image(path)->get_pixmap(), nullptr);
            EXPECT_EQ(cache.get_image(path)->get_pixmap()->size(), QSize(1600, 1200)) << "kept for the next show";
        }
    }
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}
