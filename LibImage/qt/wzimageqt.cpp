#include "LibImage/qt/wzimageqt.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>

namespace {
// How often a caller waiting for another thread's load looks again.
const unsigned long C_LoadPollMicroseconds = 1000;
// libjpeg decodes at 1/2, 1/4 and 1/8 of the size by leaving out the
// higher frequencies of each block, at a fraction of the full cost.
const int C_MaxReduction = 8;
} // namespace

WZImageQt::WZImageQt(const std::string& pathname, e_ImageType type)
    : QObject(nullptr)
    , m_imageType(e_Pixmap)
    , m_pixmap(nullptr)
    , m_item(nullptr)
    , m_image(nullptr)
    , m_loading(false)
    , m_reduction(1)
    , m_accesscount(0)
{
    set_defaults();
    m_pathname = pathname;
    m_imageType = type;
}

WZImageQt::WZImageQt(const WZImageQt& other)
    : WZImageQt(other.m_pathname, other.m_imageType)
{
}

WZImageQt::~WZImageQt()
{
    release_picture();
}

WZImageQt& WZImageQt::operator=(const WZImageQt& other)
{
    if (this != &other) {
        m_pathname = other.m_pathname;
        m_imageType = other.m_imageType;
    }
    return *this;
}

bool WZImageQt::operator==(const WZImageQt& other) const
{
    return m_pathname == other.m_pathname && m_imageType == other.m_imageType;
}

void WZImageQt::set_defaults(bool)
{
    m_pathname.clear();
    m_imageType = e_Pixmap;
    release_picture();
    m_loading = false;
    m_reduction = 1;
    m_fullSize = QSize();
    m_accesscount = 0;
}

void WZImageQt::release_picture()
{
    delete m_pixmap;
    m_pixmap = nullptr;
    if (m_item != nullptr && m_item->scene() != nullptr)
        m_item->scene()->removeItem(m_item);
    delete m_item;
    m_item = nullptr;
    delete m_image;
    m_image = nullptr;
}

void WZImageQt::wait_for_load()
{
    for (;;) {
        {
            WZMutexLocker state(&m_stateMutex);
            if (!m_loading)
                return;
        }
        QThread::usleep(C_LoadPollMicroseconds);
    }
}

int WZImageQt::reduction_for(const QSize& fullSize, const QSize& cover)
{
    if (fullSize.isEmpty() || cover.isEmpty())
        return 1;
    // The scale at which the picture, aspect kept, covers the box.
    const double scale = std::max(static_cast<double>(cover.width()) / fullSize.width(),
                                  static_cast<double>(cover.height()) / fullSize.height());
    int reduction = 1;
    while (reduction < C_MaxReduction && 2 * reduction * scale <= 1.0)
        reduction *= 2;
    return reduction;
}

bool WZImageQt::read_picture(const std::string& path, QImage& image, const QSize& cover, QSize* fullSize)
{
    QImageReader reader(QString::fromStdString(path));
    // The size comes from the header and costs microseconds; a format that
    // cannot tell it in advance is decoded as it is.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        const long long pixels = static_cast<long long>(declared.width()) * declared.height();
        if (declared.width() > C_MaxSide || declared.height() > C_MaxSide || pixels > C_MaxPixels)
            return false;
    }
    // Only JPEG is asked for less: other formats would decode in full and
    // then scale, which costs more than the full decode alone.
    const int reduction = reader.format() == "jpeg" ? reduction_for(declared, cover) : 1;
    if (reduction > 1)
        // Rounded down, so that Qt picks exactly this reduction of libjpeg.
        reader.setScaledSize(QSize(declared.width() / reduction, declared.height() / reduction));
    if (!reader.read(&image))
        return false;
    if (fullSize != nullptr)
        *fullSize = declared.isValid() ? declared : image.size();
    return true;
}

int WZImageQt::load(bool wait, const QSize& cover)
{
    // A reduced decode is made for pixmaps only: an item stands in scenes
    // that the record does not know and keeps its first decode.
    const QSize box = m_imageType == e_Pixmap ? cover : QSize();
    bool elsewhere = false;
    {
        WZMutexLocker state(&m_stateMutex);
        if (m_loading)
            elsewhere = true;
        else if ((m_pixmap != nullptr || m_item != nullptr || m_image != nullptr)
                 && (!box.isValid() || m_reduction <= reduction_for(m_fullSize, box)))
            return WZErrC_ok;
        else
            m_loading = true;
    }
    if (elsewhere) {
        // The other load reports its own failure; the caller finds the
        // record empty then.
        if (wait)
            wait_for_load();
        return WZErrC_ok;
    }

    if (!wz_file_exists(m_pathname))
        emit create_image(QString::fromStdString(m_pathname));

    // Decoded with no lock held, so the GUI thread is never blocked by it.
    auto decoded = std::make_unique<QImage>();
    QSize fullSize;
    const bool ok = read_picture(m_pathname, *decoded, box, &fullSize);

    WZMutexLocker state(&m_stateMutex);
    m_loading = false;
    if (!ok)
        return wzwarning(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__), "Could not open %s", m_pathname.c_str());
    // A finer decode replaces a coarser one; items made from the old pixmap
    // keep their own copy of it.
    release_picture();
    m_fullSize = fullSize;
    m_reduction = decoded->width() > 0 ? std::max(1, fullSize.width() / decoded->width()) : 1;
    m_image = decoded.release();
    return WZErrC_ok;
}

QPixmap* WZImageQt::get_pixmap()
{
    WZMutexLocker state(&m_stateMutex);
    if (m_pixmap == nullptr && m_image != nullptr && m_imageType == e_Pixmap) {
        m_pixmap = new QPixmap(QPixmap::fromImage(std::move(*m_image)));
        delete m_image;
        m_image = nullptr;
    }
    return m_pixmap;
}

QGraphicsItem* WZImageQt::get_pixmap_item()
{
    WZMutexLocker state(&m_stateMutex);
    if (m_item == nullptr && m_image != nullptr && m_imageType == e_PixmapItem) {
        m_item = new QGraphicsPixmapItem(QPixmap::fromImage(std::move(*m_image)));
        delete m_image;
        m_image = nullptr;
    }
    return m_item;
}

int WZImageQt::unload()
{
    for (;;) {
        {
            WZMutexLocker user(&m_useMutex);
            WZMutexLocker state(&m_stateMutex);
            if (!m_loading) {
                release_picture();
                return WZErrC_ok;
            }
        }
        // Both locks go back while the load finishes; they are taken again
        // in the same order.
        wait_for_load();
    }
}

QSize WZImageQt::get_full_size() const
{
    WZMutexLocker state(&m_stateMutex);
    return m_fullSize;
}

bool WZImageQt::is_loaded() const
{
    WZMutexLocker state(&m_stateMutex);
    return m_pixmap != nullptr || m_item != nullptr || m_image != nullptr;
}

bool WZImageQt::in_use() const
{
    WZMutexLocker state(&m_stateMutex);
    return m_item != nullptr && m_item->scene() != nullptr;
}

std::ostream& WZImageQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZImageQt", os, indent);
    d.add_entry("m_pathname", m_pathname);
    d.add_entry("m_imageType", std::to_string(static_cast<int>(m_imageType)));
    return d.write();
}

std::ostream& operator<<(std::ostream& os, const WZImageQt& image)
{
    return image.dump(os, 0);
}
