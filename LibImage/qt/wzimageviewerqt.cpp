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
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace {
const int C_DefaultMargin = 10000;
// A pixmap drawn up to this much larger than its pixels still looks sharp
// enough; beyond it the picture is decoded again.
const double C_SharpEnough = 1.05;

// Gives the item the pixmap, scaled so that it spans the full picture.
void show_pixmap(QGraphicsPixmapItem* item, const QPixmap& pixmap, const QSize& fullSize)
{
    item->setPixmap(pixmap);
    const bool reduced = !pixmap.isNull() && fullSize.width() > pixmap.width();
    item->setScale(reduced ? static_cast<double>(fullSize.width()) / pixmap.width() : 1.0);
}
} // namespace

WZImageViewerQt::WZImageViewerQt()
    : m_margin(C_DefaultMargin)
    , m_pendingLoad(false)
    , m_item(nullptr)
    , m_ownsItem(false)
    , m_wantedDetail(0)
    , m_sharpenQueued(false)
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
    m_path.clear();
    m_cache = nullptr;
    m_fullSize = QSize();
    m_wantedDetail = 0;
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
    QSize fullSize;
    // The box the picture must cover, in the picture's own axes.
    const QSize box = quarterTurns % 2 != 0 ? shown_box().transposed() : shown_box();
    if (cache != nullptr && !path.empty()) {
        WZImageQt* record = cache->get_image(path, &user);
        const bool held = record->get_pixmap() != nullptr || record->get_pixmap_item() != nullptr;
        if (!held && defer) {
            m_pendingLoad = true;
            return WZErrC_okNotFinished;
        }
        // Decodes nothing when what the record holds serves the views.
        if (!held || !defer) {
            const int ret = WZ_PASS_ON(record->load(true, box));
            if (iswzwarn(ret))
                return ret;
        }
        if (record->get_image_type() == WZImageQt::e_Pixmap)
            pixmap = record->get_pixmap();
        else
            recordItem = record->get_pixmap_item();
        fullSize = record->get_full_size();
    }

    drop_item();
    m_path = path;
    m_cache = cache;
    m_wantedDetail = 0;
    if (path.empty())
        return WZErrC_ok;

    if (recordItem != nullptr) {
        m_item = recordItem;
        m_ownsItem = false;
        addItem(recordItem);
    } else {
        QGraphicsPixmapItem* made = addPixmap(QPixmap());
        if (pixmap != nullptr) {
            show_pixmap(made, *pixmap, fullSize);
        } else {
            // No cache, or a record that gave no picture: read the file
            // here; one that cannot be read shows an empty item.
            QImage image;
            const bool read = WZImageQt::read_picture(path, image, box, &fullSize);
            show_pixmap(made, read ? QPixmap::fromImage(std::move(image)) : QPixmap(), fullSize);
        }
        m_fullSize = fullSize;
        m_item = made;
        m_ownsItem = true;
    }
    m_item->setEnabled(true);
    m_item->setToolTip(QString::fromStdString(path));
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

QSize WZImageViewerQt::shown_box() const
{
    QSize box;
    for (const QGraphicsView* view : views())
        box = box.expandedTo(view->viewport()->size() * view->devicePixelRatioF());
    return box;
}

void WZImageViewerQt::drawForeground(QPainter* painter, const QRectF& rect)
{
    WZGraphicsSceneQt::drawForeground(painter, rect);
    auto* item = m_ownsItem ? dynamic_cast<QGraphicsPixmapItem*>(m_item) : nullptr;
    if (item == nullptr || item->scale() <= 1.0)
        return;
    // Device pixels per scene unit, that is per pixel of the full picture.
    const double detail = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->deviceTransform());
    if (detail * item->scale() <= C_SharpEnough)
        return;
    m_wantedDetail = std::max(m_wantedDetail, detail);
    if (!m_sharpenQueued) {
        // Not while a view paints: the decode changes the item.
        m_sharpenQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { sharpen(); }, Qt::QueuedConnection);
    }
}

void WZImageViewerQt::sharpen()
{
    m_sharpenQueued = false;
    auto* item = m_ownsItem ? dynamic_cast<QGraphicsPixmapItem*>(m_item) : nullptr;
    if (item == nullptr || m_wantedDetail <= 0 || m_fullSize.isEmpty())
        return;
    const QSize box(static_cast<int>(std::ceil(m_fullSize.width() * m_wantedDetail)),
                    static_cast<int>(std::ceil(m_fullSize.height() * m_wantedDetail)));
    m_wantedDetail = 0;
    QPixmap pixmap;
    if (m_cache != nullptr) {
        WZMutexLocker user;
        WZImageQt* record = m_cache->get_image(m_path, &user);
        // The file may have gone since: the coarser picture stays, and the
        // warning is not the user's business.
        if (iswzwarn(WZ_CATCH_VALUE(record->load(true, box)))) {
            get_wzerror()->clear_last_error();
            return;
        }
        if (record->get_pixmap() == nullptr)
            return;
        pixmap = *record->get_pixmap();
    } else {
        QImage image;
        if (!WZImageQt::read_picture(m_path, image, box))
            return;
        pixmap = QPixmap::fromImage(std::move(image));
    }
    if (pixmap.width() > item->pixmap().width())
        show_pixmap(item, pixmap, m_fullSize);
}

std::ostream& WZImageViewerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZImageViewerQt", os, indent);
    WZGraphicsSceneQt::dump(d.write_heading("Base Class"), indent + 1);
    return d.write();
}
