#pragma once

#include "LibComms/thread/wzmutex.h"

#include <QObject>
#include <QSize>

#include <iosfwd>
#include <string>

class QGraphicsItem;
class QGraphicsPixmapItem;
class QImage;
class QPixmap;

// One picture file held by an image cache (WZImageCacheQt, which creates and
// owns every record): its path, and the picture once loaded. A load decodes
// the file into a QImage on any thread; the first request from the GUI
// thread turns that into the stored form (a QPixmap or a graphics item, fixed
// at construction) and drops the QImage.
//
// Locks, always taken in this order and never the other way round:
//   1. m_useMutex   held by a user for as long as it works with the picture
//                   (the cache's get_image with a locker); unload waits for it;
//   2. m_stateMutex guards m_loading and the three picture pointers; held
//                   only for short steps, never while a file is decoded.
// A user that holds m_useMutex may therefore call load, get_pixmap and
// get_pixmap_item, and an unload or purge on another thread just waits.
class WZImageQt : public QObject
{
    Q_OBJECT

public:
    enum e_ImageType {
        e_Pixmap = 0,    // the record stores a QPixmap
        e_PixmapItem = 1 // the record stores a QGraphicsPixmapItem
    };

    // Pictures larger than this are refused before anything is decoded: the
    // file's header alone could otherwise make a decode take gigabytes.
    static constexpr int C_MaxSide = 16384;
    static constexpr long long C_MaxPixels = 128LL * 1024 * 1024;

    WZImageQt(const std::string& pathname, e_ImageType type);
    // A copy has the path and type; nothing loaded is copied.
    WZImageQt(const WZImageQt& other);
    // Takes the item out of any scene and frees everything held.
    ~WZImageQt() override;
    WZImageQt& operator=(const WZImageQt& other);
    // Compares the path and the type.
    bool operator==(const WZImageQt& other) const;
    void set_defaults(bool base = true);

    // Decodes the file unless the record holds a decode that serves or one
    // is under way; any thread. A load under way elsewhere returns
    // WZErrC_ok at once without wait, or after it ended with wait (even
    // when it failed). A missing file emits create_image first. A file that
    // cannot be decoded, or that declares a picture over the limits above,
    // gives the warning WZErrC_FileOpen "Could not open <path>" and leaves
    // the record as it was.
    //
    // cover is the box, in device pixels, that the picture will cover when
    // shown. With a valid box an e_Pixmap record of a JPEG decodes at the
    // smallest reduction (1/2, 1/4 or 1/8, which libjpeg makes in a
    // fraction of the full time) that still has the pixels to cover it,
    // and a record holding a coarser decode decodes again. Without a box
    // any decode held serves, and a first decode is at full size.
    int load(bool wait, const QSize& cover = QSize());
    // The stored pixmap (converting a decoded picture first for an
    // e_Pixmap record), else null. GUI thread; the record keeps ownership.
    QPixmap* get_pixmap();
    // The stored item (converting a decoded picture first for an
    // e_PixmapItem record), else null. GUI thread; the record keeps it.
    QGraphicsItem* get_pixmap_item();
    // Waits for the current user and any load, then frees what is held (an
    // item is first taken out of its scene). Always WZErrC_ok.
    int unload();

    // Something is decoded or stored.
    bool is_loaded() const;
    // The stored item stands in a graphics scene. GUI thread.
    bool in_use() const;

    const std::string& get_pathname() const { return m_pathname; }
    e_ImageType get_image_type() const { return m_imageType; }
    int get_accesscount() const { return m_accesscount; }
    void set_accesscount(int count) { m_accesscount = count; }
    WZMutex* get_use_mutex() { return &m_useMutex; }
    // The picture's size as the file declares it, whatever the reduction of
    // the decode held; invalid before the first decode.
    QSize get_full_size() const;

    // Decodes the file at path into image after checking the size it
    // declares against the limits above; false when it is refused or
    // cannot be decoded. A valid cover reduces the decode as load does;
    // fullSize, when given, receives the size the file declares.
    static bool read_picture(const std::string& path, QImage& image, const QSize& cover = QSize(),
                             QSize* fullSize = nullptr);
    // The reduction (1, 2, 4 or 8) at which a picture of fullSize, in a
    // format that decodes reduced, still covers the box cover with its
    // aspect kept; 1 for an invalid box or size.
    static int reduction_for(const QSize& fullSize, const QSize& cover);

    virtual std::ostream& dump(std::ostream& os, int indent) const;

signals:
    void create_image(const QString& image);

private:
    // Frees the three pointers; the caller holds the locks or needs none.
    void release_picture();
    // Polls m_loading, holding no lock, until no load is under way.
    void wait_for_load();

    WZMutex m_useMutex;
    std::string m_pathname;
    e_ImageType m_imageType;
    QPixmap* m_pixmap;
    QGraphicsPixmapItem* m_item;
    QImage* m_image;
    bool m_loading;
    // The reduction of the decode held (1 at full size) and the size the
    // file declares.
    int m_reduction;
    QSize m_fullSize;
    mutable WZMutex m_stateMutex;
    int m_accesscount;
};

std::ostream& operator<<(std::ostream& os, const WZImageQt& image);
