// Costs of the picture path, on pictures the benchmark paints itself:
//   - the next reward picture: decode a 4000 × 3000 JPEG into a cache of
//     pixmaps at the size a shown 900 × 700 view needs, show it in a viewer
//     and fit it (target under 150 ms; the full decode alone is the
//     yardstick), the same picture shown again from the cache (under 5 ms),
//     and the first zoom past the pixels of that decode, which decodes the
//     picture again at full size;
//   - purge_cache from 1 000 loaded records down to 2, with stamps from 0
//     and from 1 000 000 (under 10 ms, the same for both);
//   - 1 000 thumbnails of 160 × 120 into a browser in batches of 50 (under
//     1 s, the decode alone about 0.1 s), with the first and the last
//     batch's time, which should not differ much;
//   - the EXIF read of a 5 MB JPEG (under 10 ms).
#include "LibCore/application/wzapplication.h"
#include "LibImage/exif/wzimageexif.h"
#include "LibImage/qt/wzimagebrowserqt.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"
#include "LibImage/qt/wzimageviewerqt.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <QApplication>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::string in_folder(const std::string& name)
{
    return folder().path().toStdString() + "/" + name;
}

// A 4000 × 3000 photograph stand-in: a gradient under a few thousand
// shapes, so the JPEG carries detail as a photograph does.
const std::string& large_jpeg()
{
    static const std::string path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 3000);
        sky.setColorAt(0, QColor(120, 170, 230));
        sky.setColorAt(1, QColor(200, 160, 60));
        painter.fillRect(image.rect(), sky);
        std::mt19937 random(4000);
        for (int i = 0; i < 3000; ++i) {
            painter.setBrush(QColor(random() % 256, random() % 256, random() % 256));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(random() % 4000, random() % 3000, 10 + random() % 200, 10 + random() % 200);
        }
        painter.end();
        const std::string file = in_folder("large.jpg");
        image.save(QString::fromStdString(file), "JPG", 90);
        return file;
    }();
    return path;
}

// The yardstick: the full decode alone, as the record did it for every
// picture before.
void BM_DecodeOnly(benchmark::State& state)
{
    const std::string& path = large_jpeg();
    for (auto _ : state) {
        QImage image;
        benchmark::DoNotOptimize(WZImageQt::read_picture(path, image));
    }
    state.SetLabel("4000 x 3000 JPEG of " + std::to_string(QFile(QString::fromStdString(path)).size() / 1024)
                   + " KB, decoded only");
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(8);

// A 900 × 700 view on the viewer, shown (offscreen) so that its viewport
// has its real size, as in the main window.
void show_view(QGraphicsView& view)
{
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
}

// A fresh cache and a viewer in a shown view, as after a start.
struct FreshViewer
{
    FreshViewer()
        : cache(std::make_unique<WZImageCacheQt>(WZImageQt::e_Pixmap))
        , viewer(std::make_unique<WZImageViewerQt>())
        , view(std::make_unique<QGraphicsView>(viewer.get()))
    {
        show_view(*view);
    }
    // Destroyed in reverse: the view, the viewer, then the cache.
    std::unique_ptr<WZImageCacheQt> cache;
    std::unique_ptr<WZImageViewerQt> viewer;
    std::unique_ptr<QGraphicsView> view;
};

// One reward picture: made, fitted and painted once.
void BM_NextRewardPicture(benchmark::State& state)
{
    const std::string& path = large_jpeg();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshViewer>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->viewer->load_image(path, 0, fresh->cache.get(), false));
        fresh->view->viewport()->repaint(); // the first paint, at the fitted size
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetLabel("4000 x 3000 JPEG into a 900 x 700 view, decoded, fitted, painted; target 150 ms");
}
BENCHMARK(BM_NextRewardPicture)->Unit(benchmark::kMillisecond)->Iterations(8);

// The first zoom past the decode's pixels: the picture is decoded again.
void BM_FirstZoomIntoRewardPicture(benchmark::State& state)
{
    const std::string& path = large_jpeg();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshViewer>();
        fresh->viewer->load_image(path, 0, fresh->cache.get(), false);
        fresh->view->viewport()->repaint();
        state.ResumeTiming();
        fresh->viewer->zoom(4.0);
        fresh->view->viewport()->repaint();
        QCoreApplication::processEvents(); // the finer decode
        fresh->view->viewport()->repaint();
        state.PauseTiming();
        auto* item = dynamic_cast<QGraphicsPixmapItem*>(fresh->viewer->get_item());
        if (item == nullptr || item->pixmap().width() < 2000)
            state.SkipWithError("the zoom did not sharpen the picture");
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetLabel("zoom x4 after the fit, decoded again and painted");
}
BENCHMARK(BM_FirstZoomIntoRewardPicture)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_RewardPictureFromCache(benchmark::State& state)
{
    const std::string& path = large_jpeg();
    WZImageCacheQt cache(WZImageQt::e_Pixmap);
    WZImageViewerQt viewer;
    QGraphicsView view(&viewer);
    show_view(view);
    viewer.load_image(path, 0, &cache, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(viewer.load_image(path, 0, &cache, false));
    state.SetLabel("4000 x 3000 JPEG, already decoded");
}
BENCHMARK(BM_RewardPictureFromCache)->Unit(benchmark::kMillisecond);

// 1 000 loaded records stamped from the given base, purged down to 2.
void BM_PurgeCache(benchmark::State& state)
{
    const int base = static_cast<int>(state.range(0));
    const int count = 1000;
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::darkGreen);
        for (int i = 0; i < count; ++i) {
            made.push_back(in_folder("tiny" + std::to_string(i) + ".png"));
            tiny.save(QString::fromStdString(made.back()), "PNG");
        }
        return made;
    }();
    WZImageCacheQt cache(WZImageQt::e_Pixmap);
    for (auto _ : state) {
        state.PauseTiming();
        cache.set_defaults(); // the purge level starts again at 0
        for (int i = 0; i < count; ++i) {
            WZImageQt* record = cache.get_image(paths[i]);
            record->load(false);
            record->set_accesscount(base + i);
        }
        cache.set_cache_size(2);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.purge_cache());
    }
    state.SetLabel(base == 0 ? "stamps from 0" : "stamps from 1 000 000");
}
BENCHMARK(BM_PurgeCache)->Arg(0)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 1 000 small JPEGs, each with its own colours.
const std::vector<std::string>& thumbnails()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (int i = 0; i < 1000; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 7 % 360, 160, 220));
            QPainter painter(&image);
            painter.setBrush(QColor::fromHsv(i * 13 % 360, 200, 120));
            painter.drawEllipse(20 + i % 60, 10 + i % 40, 80, 60);
            painter.end();
            made.push_back(in_folder("thumb" + std::to_string(i) + ".jpg"));
            image.save(QString::fromStdString(made.back()), "JPG", 85);
        }
        return made;
    }();
    return paths;
}

// For comparison: decoding the 1 000 thumbnails alone.
void BM_ThumbnailsDecodeOnly(benchmark::State& state)
{
    const std::vector<std::string>& paths = thumbnails();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            QImage image;
            benchmark::DoNotOptimize(WZImageQt::read_picture(path, image));
        }
    }
    state.SetLabel("1 000 JPEGs of 160 x 120, decoded only");
}
BENCHMARK(BM_ThumbnailsDecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(4);

// The whole row in batches of 50, into a fresh cache and a shown view.
void BM_ThumbnailRowInBatches(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<std::string>& paths = thumbnails();
    const int perBatch = 50;
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        WZImageCacheQt cache(WZImageQt::e_Pixmap);
        WZImageBrowserQt browser(cache);
        QGraphicsView view(&browser);
        view.resize(900, 160);
        auto start = Clock::now();
        browser.load_images(paths, {paths[0]}, false, /*oneBatch=*/true, perBatch);
        first = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (browser.get_npending() > 0) {
            start = Clock::now();
            browser.load_next(perBatch);
            last = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (browser.get_nimages() != static_cast<int>(paths.size()))
            state.SkipWithError("not every thumbnail was shown");
    }
    state.counters["first_batch_ms"] = first;
    state.counters["last_batch_ms"] = last;
    state.SetLabel("1 000 JPEGs of 160 x 120, batches of 50");
}
BENCHMARK(BM_ThumbnailRowInBatches)->Unit(benchmark::kMillisecond)->Iterations(4);

// A JPEG of 5 MB with its EXIF block at the start.
void BM_ExifReadOfA5MbJpeg(benchmark::State& state)
{
    std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    std::string jpeg("\xFF\xD8\xFF\xE1", 4);
    const std::string segment = std::string("Exif\0\0", 6) + tiff;
    jpeg += char((segment.size() + 2) >> 8);
    jpeg += char((segment.size() + 2) & 0xFF);
    jpeg += segment;
    jpeg += std::string(5 * 1024 * 1024, '\x55');
    jpeg += "\xFF\xD9";
    const std::string path = in_folder("exif.jpg");
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(jpeg.data(), static_cast<qint64>(jpeg.size()));
    file.close();
    for (auto _ : state) {
        WZImageExif exif;
        benchmark::DoNotOptimize(exif.read(path));
        if (exif.get_rotation() != 1)
            state.SkipWithError("the orientation was not read");
    }
}
BENCHMARK(BM_ExifReadOfA5MbJpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Pixmaps need the GUI application, on no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    WZApplication::use_c_numbers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
