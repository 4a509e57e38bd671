#include "LibImage/qt/wzimagecacheqt.h"

#include "LibComms/thread/wzcondvar.h"
#include "LibComms/thread/wzmutex.h"
#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/ptrarray/wzptrarrayindex.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace {
// The load thread looks at its stop flag at least this often.
const int C_LoadWaitMs = 10000;
} // namespace

struct WZImageCacheQt::Impl
{
    WZImageQt::e_ImageType m_imageType = WZImageQt::e_Pixmap;
    WZPtrArrayIndex<WZImageQt, std::string> m_image;
    WZMutex m_imageMutex;
    std::vector<std::string> m_loadImage;
    WZMutex m_loadMutex;
    WZCondVar m_loadSignal;
    int m_cacheSize = 0;
    int m_accessCount = 0;
    int m_purgeLevel = 0;
    int m_nextCheck = 0;
};

WZImageCacheQt::WZImageCacheQt(WZImageQt::e_ImageType type)
    : impl(std::make_unique<Impl>())
{
    set_defaults();
    impl->m_imageType = type;
}

WZImageCacheQt::WZImageCacheQt(const WZImageCacheQt& other)
    : WZImageCacheQt(other.impl->m_imageType)
{
    impl->m_cacheSize = other.impl->m_cacheSize;
}

WZImageCacheQt::~WZImageCacheQt()
{
    stop_load_thread();
    // The records go before the thread base; each takes its item out of any
    // scene and frees its picture.
    impl.reset();
}

WZImageCacheQt& WZImageCacheQt::operator=(const WZImageCacheQt& other)
{
    if (this != &other) {
        impl->m_imageType = other.impl->m_imageType;
        impl->m_cacheSize = other.impl->m_cacheSize;
    }
    return *this;
}

bool WZImageCacheQt::operator==(const WZImageCacheQt& other) const
{
    return impl->m_imageType == other.impl->m_imageType && impl->m_cacheSize == other.impl->m_cacheSize;
}

void WZImageCacheQt::set_defaults(bool)
{
    impl->m_imageType = WZImageQt::e_Pixmap;
    {
        WZMutexLocker queue(&impl->m_loadMutex);
        impl->m_loadImage.clear();
    }
    WZMutexLocker images(&impl->m_imageMutex);
    impl->m_cacheSize = 0;
    impl->m_accessCount = 0;
    impl->m_purgeLevel = 0;
    impl->m_nextCheck = 0;
}

WZImageQt* WZImageCacheQt::get_image(const std::string& path, WZMutexLocker* locker)
{
    WZMutexLocker images(&impl->m_imageMutex);
    WZImageQt* record = impl->m_image.find_value(path);
    if (record == nullptr) {
        record = new WZImageQt(path, impl->m_imageType);
        impl->m_image.add(record, path);
        // Direct, so an owner can make the file on the loading thread
        // before the decode.
        connect(record, &WZImageQt::create_image, this, &WZImageCacheQt::image_needs_creating, Qt::DirectConnection);
    }
    // Under the image mutex: a record that another user holds blocks the
    // whole cache until it is let go.
    if (locker != nullptr)
        locker->set_mutex(record->get_use_mutex());
    record->set_accesscount(impl->m_accessCount++);
    return record;
}

WZImageQt::e_ImageType WZImageCacheQt::get_image_type() const
{
    return impl->m_imageType;
}

int WZImageCacheQt::get_cache_size() const
{
    return impl->m_cacheSize;
}

void WZImageCacheQt::set_cache_size(int size)
{
    impl->m_cacheSize = size;
}

int WZImageCacheQt::start_load_thread(WZThread::E_ThreadPriority priority)
{
    return WZ_PASS_ON(start_thread(priority));
}

int WZImageCacheQt::stop_load_thread()
{
    // Without limit: the thread ends after the decode it is doing.
    return stop_thread(-1);
}

void WZImageCacheQt::wake_thread()
{
    impl->m_loadSignal.send_signal();
}

void WZImageCacheQt::load_replace(const std::vector<std::string>& paths)
{
    {
        WZMutexLocker queue(&impl->m_loadMutex);
        impl->m_loadImage = paths;
    }
    impl->m_loadSignal.send_signal();
}

int WZImageCacheQt::func()
{
    for (;;) {
        if (is_stopping())
            return WZErrC_ok;
        // Looked at under the signal's lock: paths queued or a stop asked
        // for before the wait end it at once, whatever the clock.
        impl->m_loadSignal.wait_signal(C_LoadWaitMs, [this] {
            WZMutexLocker queue(&impl->m_loadMutex);
            return is_stopping() || !impl->m_loadImage.empty();
        }); // a wake-up and the time-out both go on
        if (is_stopping())
            return WZErrC_ok;
        for (;;) {
            std::string path;
            {
                WZMutexLocker queue(&impl->m_loadMutex);
                if (!impl->m_loadImage.empty()) {
                    path = impl->m_loadImage.front();
                    impl->m_loadImage.erase(impl->m_loadImage.begin());
                }
            }
            if (path.empty())
                break;
            // The record is held while it loads, so that no removal on the
            // GUI thread can delete it under the decode.
            WZMutexLocker user;
            WZImageQt* record = get_image(path, &user);
            const int ret = WZ_PASS_ON(record->load(false));
            // A warning (the file could not be opened) leaves the record
            // empty and the next path is taken.
            if (iswzerr(ret))
                return ret;
            if (is_stopping())
                break;
        }
    }
}

void WZImageCacheQt::load_foreground()
{
    WZMutexLocker images(&impl->m_imageMutex);
    for (int i = 0; i < impl->m_image.size(); ++i) {
        WZImageQt* record = impl->m_image[i];
        record->get_pixmap();
        record->get_pixmap_item();
    }
}

int WZImageCacheQt::unload_image(const std::string& path)
{
    return WZ_PASS_ON(get_image(path)->unload());
}

void WZImageCacheQt::delete_record_at(int index)
{
    WZImageQt* record = impl->m_image[index];
    {
        // Waits for the record's user and keeps a load from storing into it.
        WZMutexLocker user(record->get_use_mutex());
        impl->m_image.extract(index);
    }
    delete record;
}

void WZImageCacheQt::remove_image(const std::string& path)
{
    WZMutexLocker images(&impl->m_imageMutex);
    WZImageQt* record = impl->m_image.find_value(path);
    if (record == nullptr)
        return;
    for (int i = 0; i < impl->m_image.size(); ++i) {
        if (impl->m_image[i] == record) {
            delete_record_at(i);
            return;
        }
    }
}

int WZImageCacheQt::purge_cache()
{
    if (impl->m_cacheSize == 0)
        return WZErrC_ok;
    WZMutexLocker images(&impl->m_imageMutex);

    // The records that may go, with the purge level at which each becomes
    // eligible: the current level for those stamped at or below it, else
    // its own stamp. Unloading the first eligible record in creation order,
    // and raising the level only when none is left, takes them in order of
    // that level and, within one level, in creation order; the level is
    // raised straight to the next stamp rather than one step at a time.
    struct Candidate
    {
        int level;
        WZImageQt* record;
    };
    std::vector<Candidate> candidates;
    int loaded = 0;
    int inUse = 0;
    for (int i = 0; i < impl->m_image.size(); ++i) {
        WZImageQt* record = impl->m_image[i];
        if (!record->is_loaded())
            continue;
        ++loaded;
        if (record->in_use()) {
            ++inUse;
            continue;
        }
        candidates.push_back({std::max(record->get_accesscount(), impl->m_purgeLevel), record});
    }
    if (impl->m_cacheSize < inUse)
        return WZErrC_ok;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.level < b.level; });
    for (const Candidate& candidate : candidates) {
        if (loaded <= impl->m_cacheSize)
            break;
        impl->m_purgeLevel = candidate.level;
        {
            // A current user finishes first.
            WZMutexLocker user(candidate.record->get_use_mutex());
        }
        candidate.record->unload();
        --loaded;
    }
    return WZErrC_ok;
}

int WZImageCacheQt::handle_deleted()
{
    WZMutexLocker images(&impl->m_imageMutex);
    if (impl->m_nextCheck >= impl->m_image.size())
        impl->m_nextCheck = 0;
    if (impl->m_image.size() == 0)
        return WZErrC_ok;
    WZImageQt* record = impl->m_image[impl->m_nextCheck];
    if (wz_file_exists(record->get_pathname()) || record->in_use())
        ++impl->m_nextCheck;
    else
        delete_record_at(impl->m_nextCheck); // the next record moves into this position
    return WZErrC_ok;
}

int WZImageCacheQt::get_num_images() const
{
    WZMutexLocker images(&impl->m_imageMutex);
    return impl->m_image.size();
}

int WZImageCacheQt::get_purge_level() const
{
    WZMutexLocker images(&impl->m_imageMutex);
    return impl->m_purgeLevel;
}

void WZImageCacheQt::image_needs_creating(const QString& pathname)
{
    emit create_image(pathname);
}

std::ostream& WZImageCacheQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZImageCacheQt", os, indent);
    WZMutexLocker images(&impl->m_imageMutex);
    for (int i = 0; i < impl->m_image.size(); ++i)
        impl->m_image[i]->dump(d.write_heading("impl->m_image", i), indent + 1);
    {
        WZMutexLocker queue(&impl->m_loadMutex);
        for (size_t i = 0; i < impl->m_loadImage.size(); ++i)
            d.add_entry("impl->m_loadImage", impl->m_loadImage[i], static_cast<int>(i));
    }
    d.add_entry("impl->m_cacheSize", std::to_string(impl->m_cacheSize));
    return d.write();
}

std::ostream& operator<<(std::ostream& os, const WZImageCacheQt& cache)
{
    return cache.dump(os, 0);
}
