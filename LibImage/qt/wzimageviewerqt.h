#pragma once

#include "LibGui/qt/wzgraphicssceneqt.h"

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
    // Takes the shown item out of the scene, deleting it when it is ours.
    void drop_item();

    // Scene units added on every side of the items' bounding rectangle.
    int m_margin;
    bool m_pendingLoad;
    QGraphicsItem* m_item;
    // m_item was made by the viewer (else it belongs to a cache record).
    bool m_ownsItem;
};
