// Image records and the image cache.
//   Record:  a load decodes once; the stored form follows the record's type;
//            a failed load warns with the path and leaves the record empty;
//            a picture declaring too many pixels is refused unread; a JPEG
//            asked for a small box decodes reduced and again finer when a
//            larger box is asked for.
//   Cache:   one record per path, every request stamped; purge unloads the
//            least recently requested records nothing shows, with small or
//            huge stamps alike; handle_deleted drops records whose file
//            went; the load thread decodes a queue in the background.
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/error/wzerror.h"
#include "tests/LibImage/picturetest.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

using picturetest::take_warning;
using picturetest::write_picture;

namespace {
std::string picture(const std::string& dir, const std::string& name, int width = 40, int height = 30)
{
    const std::string path = dir + "/" + name;
    write_picture(path, width, height);
    return path;
}
} // namespace

TEST(WZImageQt, LoadOfALoadedRecordDecodesNothing)
{
    const std::string path = picture(wztest::temp_dir(), "giraffe.png");
    WZImageQt record(path, WZImageQt::e_Pixmap);
    ASSERT_EQ(record.load(false), WZErrC_ok);
    // With the file gone a second decode would fail: there is none.
    std::remove(path.c_str());
    EXPECT_EQ(record.load(true), WZErrC_ok);
    EXPECT_TRUE(record.is_loaded());
    EXPECT_EQ(get_wzerror()->get_num_pending(), 0);
}

TEST(WZImageQt, AJpegDecodesWithTheFewestPixelsThatCoverTheBox)
{
    const std::string dir = wztest::temp_dir();
    const std::string jpeg = dir + "/zebra.jpg";
    write_picture(jpeg, 800, 600, "JPG");
    const std::string png = picture(dir, "zebra.png", 800, 600);
    const struct
    {
        const char* name;
        std::string path;
        QSize box;
        QSize decoded;
    } cases[] = {
        {"no box: full size", jpeg, QSize(), QSize(800, 600)},
        {"a tiny box: the smallest reduction, 1/8", jpeg, QSize(20, 20), QSize(100, 75)},
        {"covered by the height (300 x 300 needs 400 x 300): 1/2", jpeg, QSize(300, 300), QSize(400, 300)},
        {"just over a half: full size", jpeg, QSize(401, 10), QSize(800, 600)},
        {"exactly a quarter: 1/4", jpeg, QSize(200, 150), QSize(200, 150)},
        {"larger than the picture: full size", jpeg, QSize(2000, 2000), QSize(800, 600)},
        {"not a JPEG: full size whatever the box", png, QSize(20, 20), QSize(800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZImageQt record(c.path, WZImageQt::e_Pixmap);
        ASSERT_EQ(record.load(false, c.box), WZErrC_ok);
        EXPECT_EQ(record.get_full_size(), QSize(800, 600));
        ASSERT_NE(record.get_pixmap(), nullptr);
        EXPECT_EQ(record.get_pixmap()->size(), c.decoded);
    }
}

TEST(WZImageQt, AReducedDecodeServesSmallerBoxesAndIsReplacedForALargerOne)
{
    const std::string path = wztest::temp_dir() + "/okapi.jpg";
    write_picture(path, 800, 600, "JPG");
    WZImageQt record(path, WZImageQt::e_Pixmap);
    ASSERT_EQ(record.load(false, QSize(100, 75)), WZErrC_ok);
    const qint64 coarse = record.get_pixmap()->cacheKey();

    // A box as small, or none at all: what is held serves.
    EXPECT_EQ(record.load(true, QSize(90, 60)), WZErrC_ok);
    EXPECT_EQ(record.load(true), WZErrC_ok);
    EXPECT_EQ(record.get_pixmap()->cacheKey(), coarse);

    // A larger box decodes again, finer.
    ASSERT_EQ(record.load(true, QSize(400, 300)), WZErrC_ok);
    ASSERT_NE(record.get_pixmap(), nullptr);
    EXPECT_EQ(record.get_pixmap()->size(), QSize(400, 300));

    // The file gone: the finer decode fails with the usual warning and the
    // record keeps what it held.
    std::remove(path.c_str());
    EXPECT_TRUE(iswzwarn(record.load(true, QSize(800, 600))));
    EXPECT_EQ(take_warning().text.rfind("Could not open " + path, 0), 0u);
    ASSERT_NE(record.get_pixmap(), nullptr);
    EXPECT_EQ(record.get_pixmap()->size(), QSize(400, 300));
}

TEST(WZImageQt, ARecordOfItemsIgnoresTheBox)
{
    const std::string path = wztest::temp_dir() + "/tapir.jpg";
    write_picture(path, 800, 600, "JPG");
    WZImageQt record(path, WZImageQt::e_PixmapItem);
    ASSERT_EQ(record.load(false, QSize(100, 75)), WZErrC_ok);
    auto* item = dynamic_cast<QGraphicsPixmapItem*>(record.get_pixmap_item());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pixmap().size(), QSize(800, 600));
}

TEST(WZImageQt, TheStoredFormFollowsTheRecordType)
{
    const std::string path = picture(wztest::temp_dir(), "seal.png", 40, 30);
    WZImageQt pixmaps(path, WZImageQt::e_Pixmap);
    ASSERT_EQ(pixmaps.load(false), WZErrC_ok);
    EXPECT_EQ(pixmaps.get_pixmap_item(), nullptr);
    QPixmap* pixmap = pixmaps.get_pixmap();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(40, 30));
    EXPECT_EQ(pixmaps.get_pixmap(), pixmap);
    EXPECT_TRUE(pixmaps.is_loaded());

    WZImageQt items(path, WZImageQt::e_PixmapItem);
    ASSERT_EQ(items.load(false), WZErrC_ok);
    EXPECT_EQ(items.get_pixmap(), nullptr);
    QGraphicsItem* item = items.get_pixmap_item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(items.get_pixmap_item(), item);

    // An item standing in a scene makes the record in use; unloading takes
    // it out of the scene before deleting it.
    QGraphicsScene scene;
    scene.addItem(item);
    EXPECT_TRUE(items.in_use());
    EXPECT_EQ(items.unload(), WZErrC_ok);
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_FALSE(items.in_use());
    EXPECT_FALSE(items.is_loaded());

    const WZImageQt copy(pixmaps);
    EXPECT_TRUE(copy == pixmaps);
    EXPECT_FALSE(copy.is_loaded());
}

TEST(WZImageQt, AFailedLoadWarnsWithThePathAndLeavesTheRecordEmpty)
{
    const std::string dir = wztest::temp_dir();
    const std::string missing = dir + "/missing.png";
    const std::string notPicture = dir + "/notes.png";
    wztest::write_file(notPicture, "not a picture at all");
    const struct
    {
        const char* name;
        std::string path;
        int created;
    } cases[] = {
        {"a missing file asks for it to be made first", missing, 1},
        {"a file that is no picture", notPicture, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZImageQt record(c.path, WZImageQt::e_Pixmap);
        int created = 0;
        QObject::connect(&record, &WZImageQt::create_image, [&](const QString& asked) {
            EXPECT_EQ(asked.toStdString(), c.path);
            ++created;
        });
        const int ret = record.load(true);
        EXPECT_TRUE(iswzwarn(ret));
        EXPECT_FALSE(iswzerr(ret));
        const auto warned = take_warning();
        EXPECT_EQ(warned.code, WZErrC_FileOpen);
        EXPECT_EQ(warned.text, "Could not open " + c.path);
        EXPECT_EQ(created, c.created);
        EXPECT_FALSE(record.is_loaded());
        EXPECT_EQ(record.get_pixmap(), nullptr);
    }
}

TEST(WZImageQt, APictureDeclaringTooManyPixelsIsRefusedBeforeItIsDecoded)
{
    const std::string dir = wztest::temp_dir();
    const struct
    {
        const char* name;
        int width, height;
        bool taken;
    } cases[] = {
        {"20000 by 20000", 20000, 20000, false},
        {"16384 wide is the widest taken", 16384, 8, true},
        {"16385 wide", 16385, 8, false},
        {"16385 high", 8, 16385, false},
        {"exactly 128 megapixels", 16384, 8192, true},
        {"one row over 128 megapixels", 16384, 8193, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/blank.png";
        picturetest::write_blank_png(path, c.width, c.height);
        WZImageQt record(path, WZImageQt::e_Pixmap);
        const int ret = record.load(false);
        if (c.taken) {
            EXPECT_EQ(ret, WZErrC_ok);
            EXPECT_TRUE(record.is_loaded());
        } else {
            EXPECT_TRUE(iswzwarn(ret));
            EXPECT_EQ(take_warning().text, "Could not open " + path);
            EXPECT_FALSE(record.is_loaded());
        }
    }
}

TEST(WZImageCacheQt, OnePathGivesOneRecordAndEveryRequestIsStamped)
{
    const std::string dir = wztest::temp_dir();
    WZImageCacheQt cache(WZImageQt::e_Pixmap);
    WZImageQt* first = cache.get_image(dir + "/a.png");
    WZImageQt* other = cache.get_image(dir + "/b.png");
    WZImageQt* again = cache.get_image(dir + "/a.png");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(other->get_accesscount(), 1);
    EXPECT_EQ(again->get_accesscount(), 2);
    EXPECT_EQ(cache.get_num_images(), 2);
    EXPECT_EQ(first->get_image_type(), WZImageQt::e_Pixmap);

    // A locker holds the record's use mutex until it goes.
    {
        WZMutexLocker user;
        EXPECT_EQ(cache.get_image(dir + "/b.png", &user), other);
        EXPECT_TRUE(user.is_locked());
        EXPECT_FALSE(other->get_use_mutex()->try_lock(0));
    }
    EXPECT_TRUE(other->get_use_mutex()->try_lock(0));
    other->get_use_mutex()->unlock();

    cache.remove_image(dir + "/a.png");
    cache.remove_image(dir + "/never.png"); // not held: nothing changes
    EXPECT_EQ(cache.get_num_images(), 1);
}

namespace {
// Five pictures requested and loaded once each, in order.
struct FiveLoaded : ::testing::Test
{
    WZImageCacheQt cache{WZImageQt::e_Pixmap};
    std::vector<WZImageQt*> records;

    FiveLoaded()
    {
        const std::string dir = wztest::temp_dir();
        for (int i = 0; i < 5; ++i) {
            WZImageQt* record = cache.get_image(picture(dir, "p" + std::to_string(i) + ".png", 4, 4));
            record->load(false);
            records.push_back(record);
        }
    }

    std::vector<bool> loaded() const
    {
        std::vector<bool> result;
        for (const WZImageQt* record : records)
            result.push_back(record->is_loaded());
        return result;
    }
};
} // namespace

TEST_F(FiveLoaded, PurgeUnloadsTheLeastRecentlyRequestedDownToTheLimit)
{
    cache.set_cache_size(0);
    EXPECT_EQ(cache.purge_cache(), WZErrC_ok);
    EXPECT_EQ(loaded(), std::vector<bool>(5, true)); // no limit: nothing goes

    cache.set_cache_size(2);
    EXPECT_EQ(cache.purge_cache(), WZErrC_ok);
    EXPECT_EQ(loaded(), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(cache.get_purge_level(), 2);
}

TEST_F(FiveLoaded, PurgeWithHugeStampsUnloadsTheSameRecordsAndEndsAtTheSameLevel)
{
    // Requested long ago and in another order: the oldest request goes first.
    const int stamps[] = {3000004, 3000000, 3000003, 3000001, 3000002};
    for (int i = 0; i < 5; ++i)
        records[i]->set_accesscount(stamps[i]);
    cache.set_cache_size(2);
    EXPECT_EQ(cache.purge_cache(), WZErrC_ok);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(cache.get_purge_level(), 3000002);
}

TEST_F(FiveLoaded, PurgeUnloadsNothingWhenMoreRecordsAreShownThanTheLimit)
{
    // The scene outlives the cache, whose records take their items out of it.
    QGraphicsScene scene;
    WZImageCacheQt items(WZImageQt::e_PixmapItem);
    std::vector<WZImageQt*> shown;
    for (const WZImageQt* record : records) {
        WZImageQt* item = items.get_image(record->get_pathname());
        item->load(false);
        shown.push_back(item);
    }
    for (int i = 0; i < 3; ++i)
        scene.addItem(shown[i]->get_pixmap_item());

    items.set_cache_size(2);
    items.purge_cache();
    for (const WZImageQt* item : shown)
        EXPECT_TRUE(item->is_loaded());

    // Room for the three shown: the two not shown go, the shown stay.
    items.set_cache_size(3);
    items.purge_cache();
    EXPECT_EQ(scene.items().size(), 3);
    EXPECT_FALSE(shown[3]->is_loaded());
    EXPECT_FALSE(shown[4]->is_loaded());
}

TEST(WZImageCacheQt, HandleDeletedDropsARecordWhoseFileWentUnlessItIsShown)
{
    const std::string dir = wztest::temp_dir();
    QGraphicsScene scene; // outlives the cache, whose records take their items out
    WZImageCacheQt cache(WZImageQt::e_PixmapItem);
    EXPECT_EQ(cache.handle_deleted(), WZErrC_ok); // no records: nothing to do

    const std::string kept = picture(dir, "kept.png");
    const std::string shown = picture(dir, "shown.png");
    const std::string gone = picture(dir, "gone.png");
    for (const std::string& path : {kept, shown, gone})
        cache.get_image(path)->load(false);
    scene.addItem(cache.get_image(shown)->get_pixmap_item());
    std::remove(shown.c_str());
    std::remove(gone.c_str());

    // One record per call: three calls sweep all three.
    for (int i = 0; i < 3; ++i)
        cache.handle_deleted();
    EXPECT_EQ(cache.get_num_images(), 2);
    EXPECT_EQ(scene.items().size(), 1);
    EXPECT_EQ(cache.get_image(kept)->get_pathname(), kept);
    EXPECT_EQ(cache.get_num_images(), 2);
    EXPECT_EQ(cache.get_image(shown)->get_pathname(), shown);
    EXPECT_EQ(cache.get_num_images(), 2);
}

TEST(WZImageCacheQt, TheLoadThreadDecodesTheQueueAndTheGuiThreadConvertsIt)
{
    const std::string dir = wztest::temp_dir();
    WZImageCacheQt cache(WZImageQt::e_Pixmap);
    EXPECT_EQ(cache.stop_load_thread(), WZErrC_ok); // never started: at once
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(picture(dir, "q" + std::to_string(i) + ".png", 8, 6));
    paths.push_back(dir + "/missing.png"); // warns on the thread, which goes on

    ASSERT_EQ(cache.start_load_thread(WZThread::PriorityInherit), WZErrC_ok);
    cache.load_replace(paths);
    // Waits for the other thread's work, not for time to pass.
    QElapsedTimer waited;
    waited.start();
    auto all_loaded = [&] {
        for (int i = 0; i < 4; ++i) {
            if (!cache.get_image(paths[i])->is_loaded())
                return false;
        }
        return true;
    };
    while (!all_loaded() && waited.elapsed() < 30000)
        QThread::msleep(2);
    ASSERT_TRUE(all_loaded());
    EXPECT_EQ(cache.stop_load_thread(), WZErrC_ok);
    EXPECT_FALSE(cache.is_running());
    get_wzerror()->clear_all();

    cache.load_foreground();
    for (int i = 0; i < 4; ++i) {
        QPixmap* pixmap = cache.get_image(paths[i])->get_pixmap();
        ASSERT_NE(pixmap, nullptr);
        EXPECT_EQ(pixmap->size(), QSize(8, 6));
    }
    EXPECT_FALSE(cache.get_image(dir + "/missing.png")->is_loaded());
}
