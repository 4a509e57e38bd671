#include "LibImage/qt/wzimageviewerqt.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QTransform>

#include <ostream>
#include <utility>

namespace {
const int C_DefaultMargin = 10000;
} // namespace

WZImageViewerQt::WZImageViewerQt()
    : m_margin(C_DefaultMargin)
    , m_pendingLoad(false)
    , m_item(nullptr)
    , m_ownsItem(false)
{
    set_defaults();
}

WZImageViewerQt::~WZImageViewerQt()
{
    // A record's item must leave before the scene deletes what it holds.
    drop_item();
}

void WZImageViewerQt::set_defaults(bool base)
{
    if (base)
        WZGraphicsSceneQt::set_defaults(base);
    m_margin = C_DefaultMargin;
    m_item = nullptr;
    m_ownsItem = false;
}

QGraphicsItem* WZImageViewerQt::get_item() const
{
    // A record's item that its record took away is no longer shown.
    if (m_item != nullptr && !m_ownsItem && !items().contains(m_item))
        return nullptr;
    return m_item;
}

void WZImageViewerQt::drop_item()
{
    QGraphicsItem* item = get_item();
    m_item = nullptr;
    if (item == nullptr)
        return;
    removeItem(item);
    if (m_ownsItem)
        delete item;
}

int WZImageViewerQt::load_image(const std::string& path, int quarterTurns, WZImageCacheQt* cache, bool defer)
{
    m_pendingLoad = false;
    WZMutexLocker user; // holds the record's use mutex until the call returns
    QPixmap* pixmap = nullptr;
    QGraphicsItem* recordItem = nullptr;
    if (cache != nullptr && !path.empty()) {
        WZImageQt* record = cache->get_image(path, &user);
        if (record->get_pixmap() == nullptr && record->get_pixmap_item() == nullptr) {
            if (defer) {
                m_pendingLoad = true;
                return WZErrC_okNotFinished;
            }
            const int ret = WZ_PASS_ON(record->load(true));
            if (iswzwarn(ret))
                return ret;
        }
        if (record->get_image_type() == WZImageQt::e_Pixmap)
            pixmap = record->get_pixmap();
        else
            recordItem = record->get_pixmap_item();
    }

    drop_item();
    if (path.empty())
        return WZErrC_ok;

    if (recordItem != nullptr) {
        m_item = recordItem;
        m_ownsItem = false;
        addItem(recordItem);
    } else {
        QGraphicsPixmapItem* made = nullptr;
        if (pixmap != nullptr) {
            made = addPixmap(*pixmap);
        } else {
            // No cache, or a record that gave no picture: read the file
            // here; one that cannot be read shows an empty item.
            QImage image;
            made = addPixmap(WZImageQt::read_picture(path, image) ? QPixmap::fromImage(std::move(image)) : QPixmap());
        }
        m_item = made;
        m_ownsItem = true;
    }
    m_item->setEnabled(true);
    m_item->setToolTip(QString::fromUtf8(path.c_str()));
    if (auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(m_item))
        pixmapItem->setTransformationMode(Qt::SmoothTransformation);
    m_item->setTransform(QTransform().rotate(90.0 * quarterTurns), false);

    setSceneRect(itemsBoundingRect().adjusted(-m_margin, -m_margin, m_margin, m_margin));
    return WZ_PASS_ON(zoom_out_all());
}

int WZImageViewerQt::zoom_out_all()
{
    const QRectF bounds = itemsBoundingRect();
    for (QGraphicsView* view : views())
        view->fitInView(bounds, Qt::KeepAspectRatio);
    return WZErrC_ok;
}

std::ostream& WZImageViewerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZImageViewerQt", os, indent);
    WZGraphicsSceneQt::dump(d.write_heading("Base Class"), indent + 1);
    return d.write();
}
