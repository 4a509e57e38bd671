#pragma once

#include "LibGui/qt/wzgraphicssceneqt.h"

#include <QPointer>
#include <QSize>

#include <iosfwd>
#include <string>

class QGraphicsItem;
class WZImageCacheQt;

// A zoomable scene that shows one picture at a time, taken from an image
// cache or, without one, read straight from its file. The picture is turned
// by whole quarter turns about its top-left corner, the scene rectangle is
// its bounding rectangle grown by a wide margin on every side, and every
// view is fitted to it. Its tool tip is its path. GUI thread only.
//
// Who owns the shown item:
//   - made from a cache of pixmaps, or without a cache: the viewer; it is
//     deleted when replaced or with the viewer;
//   - a cache of graphics items: the record; the viewer puts the record's
//     item into its scene and takes it out again when replaced or destroyed,
//     never deleting it. A record unloaded or removed meanwhile takes the
//     item out itself, and get_item() is then null.
//
// A large JPEG is decoded with no more pixels than the views show (see
// WZImageQt::load): the item holds the smaller pixmap scaled up to the
// picture's full size, so the scene is the same as with a full decode.
// When a view later shows it larger than its pixels allow (a zoom, a
// larger window), the viewer decodes it again, up to the full size.
class WZImageViewerQt : public Wazelo::WZGraphicsSceneQt
{
public:
    WZImageViewerQt();
    ~WZImageViewerQt() override;
    WZImageViewerQt(const WZImageViewerQt&) = delete;
    WZImageViewerQt& operator=(const WZImageViewerQt&) = delete;

    void set_defaults(bool base = true);

    // Shows the picture at path (the empty path empties the viewer and
    // returns WZErrC_ok). With a cache, a picture not yet loaded is decoded
    // on this thread, or, with defer, left to the cache's load thread:
    // WZErrC_okNotFinished and pending_load() true. A picture the cache
    // cannot load gives its warning. Deferred and failed calls keep the
    // previous picture. Without a cache a file that cannot be read shows
    // an empty item and is not reported.
    int load_image(const std::string& path, int quarterTurns, WZImageCacheQt* cache, bool defer);
    // Fits the items into every view, keeping the aspect ratio; WZErrC_ok.
    int zoom_out_all();

    // The shown item, or null.
    QGraphicsItem* get_item() const;
    bool pending_load() const { return m_pendingLoad; }

    std::ostream& dump(std::ostream& os, int indent) const override;

private:
protected:
    // Notes when a view shows the picture with more device pixels than the
    // pixmap has, and asks for a finer decode after the paint.
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Takes the shown item out of the scene, deleting it when it is ours.
    void drop_item();
    // The largest viewport of the views, in device pixels; invalid without
    // views.
    QSize shown_box() const;
    // Decodes the shown picture again at the detail the views asked for.
    void sharpen();

    // Scene units added on every side of the items' bounding rectangle.
    int m_margin;
    bool m_pendingLoad;
    QGraphicsItem* m_item;
    // m_item was made by the viewer (else it belongs to a cache record).
    bool m_ownsItem;
    // Where the shown picture came from, and its full size, for a finer
    // decode later.
    std::string m_path;
    QPointer<WZImageCacheQt> m_cache;
    QSize m_fullSize;
    // Device pixels per scene unit the views asked for, and whether a finer
    // decode is queued.
    double m_wantedDetail;
    bool m_sharpenQueued;
};
