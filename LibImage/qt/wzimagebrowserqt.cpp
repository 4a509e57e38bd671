/*
 * Shows a horizontal row of pictures from an image cache in a graphics scene and keeps track of
 * which are selected. load_images queues the names and empties the row; load_next then moves names
 * in batches from the queue to add_image, which places each picture at the running offset. The
 * selection is a list of names: display_selection rebuilds the scene's selection and the red
 * frames from it, and selected_changed rebuilds the list when the user selects in the scene. Items
 * and names are matched through data slot 0. Signals are blocked during the rebuilding, so the two
 * directions do not set each other off.
 */
#include "LibImage/qt/wzimagebrowserqt.h"

#include "LibComms/thread/wzmutexlocker.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibImage/qt/wzimagecacheqt.h"
#include "LibImage/qt/wzimageqt.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHash>
#include <QPen>
#include <QPolygonF>
#include <QScrollBar>
#include <QSet>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {
const int C_DefaultSeparation = 10;
// Margins kept around a frame scrolled into view.
const int C_VisibleMargin = 50;

// Slot 0 holds the picture's name. Link markers have none and give an empty string, which name_at
// uses to look past them.
std::string name_of(const QGraphicsItem& item)
{
    return item.data(0).toString().toUtf8().toStdString();
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Blocks the scene's signals for the life of the guard.
class SignalBlock
{
public:
    // Remembering the earlier state lets guards nest: an inner one puts back "blocked" and the
    // outer one ends it. The guard silences image_selected too, so that signal has to be emitted
    // after the guard is gone.
    explicit SignalBlock(QObject& object)
        : m_object(object)
        , m_was(object.blockSignals(true))
    {
    }
    ~SignalBlock() { m_object.blockSignals(m_was); }
    // A copy would restore the signals a second time, perhaps too early.
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    QObject& m_object;
    bool m_was;
};
} // namespace

struct WZImageBrowserQt::Impl
{
    explicit Impl(WZImageCacheQt& cache)
        : m_cache(&cache)
    {
    }

    // The names in the row, from left to right. add_image appends and clear_images empties.
    std::vector<std::string> m_loaded;
    // The names still to be added; load_next takes them from the front.
    std::vector<std::string> m_pending;
    // The names whose pictures get an orange marker. It must be set before the pictures are added,
    // as add_image looks only then.
    std::vector<std::string> m_hasLink;
    int m_separation = C_DefaultSeparation;
    // The x position at which the next picture starts.
    int m_offset = 0;
    int m_images = 0;
    // The selected names; the first is the one image_selected reports. It may hold names that are
    // still pending and have no item yet.
    std::vector<QString> m_selected;
    // Not owning: the frames belong to the scene while they are in it, and drop_frames deletes
    // them.
    WZPtrArray<QGraphicsItem> m_frames{false};
    WZImageCacheQt* m_cache;
    // Where the view stood before load_images; load_next goes back there once the row is complete.
    int m_scrollPos = 0;
    // When set, completing the row scrolls to the first frame instead of back to m_scrollPos.
    bool m_ensureSelected = false;
    // Items of our own taken out of the scene by the last clear, kept for
    // reuse. Records' items never come here: a record may free its item at
    // any time, and a pointer kept here would then dangle.
    WZPtrArray<QGraphicsItem> m_spare{true};
    // The scene position of the last plain left press not yet dealt with. The origin stands for
    // "no press".
    QPointF m_pressPos;
    // The bounding rectangle of the pictures and markers added since the
    // last clear, kept as they come so an add costs the same all along the
    // row.
    QRectF m_bounds;
};

WZImageBrowserQt::WZImageBrowserQt(WZImageCacheQt& cache)
    : QGraphicsScene(nullptr)
    , impl(std::make_unique<Impl>(cache))
{
    set_defaults();
}

WZImageBrowserQt::WZImageBrowserQt(const WZImageBrowserQt& other)
    : WZImageBrowserQt(*other.impl->m_cache)
{
    *this = other;
}

WZImageBrowserQt::~WZImageBrowserQt()
{
    // Nothing may reach selected_changed while the object goes.
    blockSignals(true);
    // The scene deletes what it holds: the records' items must leave first.
    if (pictures_are_records()) {
        // items() returns a list of its own, so taking items out does not disturb the loop.
        for (QGraphicsItem* item : items()) {
            if (dynamic_cast<QGraphicsPixmapItem*>(item) != nullptr)
                removeItem(item);
        }
    }
}

// Copies the names and the layout numbers. An item can be in one scene only, so the pictures are
// not copied, and the selection is left alone as well.
WZImageBrowserQt& WZImageBrowserQt::operator=(const WZImageBrowserQt& other)
{
    if (this != &other) {
        impl->m_loaded = other.impl->m_loaded;
        impl->m_pending = other.impl->m_pending;
        impl->m_hasLink = other.impl->m_hasLink;
        impl->m_separation = other.impl->m_separation;
        impl->m_offset = other.impl->m_offset;
        impl->m_images = other.impl->m_images;
        impl->m_scrollPos = other.impl->m_scrollPos;
    }
    return *this;
}

bool WZImageBrowserQt::operator==(const WZImageBrowserQt& other) const
{
    return impl->m_loaded == other.impl->m_loaded && impl->m_pending == other.impl->m_pending
           && impl->m_hasLink == other.impl->m_hasLink && impl->m_separation == other.impl->m_separation
           && impl->m_offset == other.impl->m_offset && impl->m_images == other.impl->m_images;
}

void WZImageBrowserQt::set_defaults(bool base)
{
    if (base)
        WZWindowQt::set_defaults(base);
    impl->m_loaded.clear();
    impl->m_pending.clear();
    impl->m_hasLink.clear();
    impl->m_separation = C_DefaultSeparation;
    impl->m_offset = 0;
    impl->m_images = 0;
    impl->m_selected.clear();
    impl->m_frames.clear(); // the scene still holds and deletes them
    impl->m_scrollPos = 0;
    impl->m_ensureSelected = false;
    impl->m_spare.clear();
    impl->m_pressPos = QPointF();
    impl->m_bounds = QRectF();
    // set_defaults may run many times on one object; the unique connection keeps selected_changed
    // from being called once for each of those runs.
    connect(this, &QGraphicsScene::selectionChanged, this, &WZImageBrowserQt::selected_changed, Qt::UniqueConnection);
}

void WZImageBrowserQt::drop_frames()
{
    // A frame leaves the scene before it is deleted. The array does not own the frames, so without
    // the clear below it would hold dangling pointers.
    for (int i = 0; i < impl->m_frames.size(); ++i) {
        removeItem(impl->m_frames[i]);
        delete impl->m_frames[i];
    }
    impl->m_frames.clear();
}

bool WZImageBrowserQt::pictures_are_records() const
{
    // When true, the pixmap items in the scene are borrowed from the cache's records, so the scene
    // and m_spare must not delete them.
    return impl->m_cache->get_image_type() == WZImageQt::e_PixmapItem;
}

// Gives WZErrC_okSucceeded when a picture was added, WZErrC_ok when the record has none to show,
// and otherwise the warning. load_next tells the three apart.
int WZImageBrowserQt::add_image(const std::string& name)
{
    const bool marked = contains(impl->m_hasLink, name);
    const QString qname = QString::fromStdString(name);

    QGraphicsPixmapItem* item = nullptr;
    bool loaded = false;
    {
        // The locker ends with this block, before the second one below asks for the same record.
        WZMutexLocker user;
        loaded = impl->m_cache->get_image(name, &user)->is_loaded();
    }
    // An item from the previous row is used again only while the cache still has the picture
    // loaded; otherwise the record is loaded anew.
    if (loaded) {
        for (int i = 0; i < impl->m_spare.size() && item == nullptr; ++i) {
            if (impl->m_spare[i]->data(0).toString() != qname)
                continue;
            // extract takes the pointer out of the owning array, so it is deleted here if it is no
            // picture. The later entries move down one place, hence the step back of i.
            QGraphicsItem* spare = impl->m_spare.extract(i);
            item = dynamic_cast<QGraphicsPixmapItem*>(spare);
            if (item == nullptr) {
                delete spare;
                --i;
            }
        }
    }
    if (item == nullptr) {
        WZMutexLocker user; // holds the record until its picture is taken
        WZImageQt* record = impl->m_cache->get_image(name, &user);
        const int ret = WZ_PASS_ON(record->load(true));
        if (iswzwarn(ret))
            return ret;
        if (pictures_are_records()) {
            item = dynamic_cast<QGraphicsPixmapItem*>(record->get_pixmap_item());
            // A viewer sharing the cache may have turned it.
            if (item != nullptr)
                item->setTransform(QTransform());
        } else if (const QPixmap* pixmap = record->get_pixmap()) {
            item = new QGraphicsPixmapItem(*pixmap);
        }
        if (item == nullptr)
            return WZErrC_ok;
        // The name in slot 0 is what display_selection, selected_changed and the search for spares
        // go by; an item without it could not be found again.
        item->setData(0, qname);
        item->setToolTip(qname);
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    }

    addItem(item);
    // The offset is absolute, so an item used again lands correctly wherever it stood in the row
    // before.
    item->setOffset(impl->m_offset, 0);
    impl->m_bounds |= item->sceneBoundingRect();
    if (marked) {
        const QColor colour(255, 120, 0);
        // A small triangle in the picture's top left corner, added after the picture and so drawn
        // above it. It gets no name and is not selectable, so name_at finds the picture under it.
        auto* marker = new QGraphicsPolygonItem(QPolygonF({QPointF(5, 5), QPointF(15, 12), QPointF(5, 19)}));
        marker->setPen(QPen(colour));
        marker->setBrush(QBrush(colour, Qt::SolidPattern));
        addItem(marker);
        marker->moveBy(impl->m_offset, 0);
        impl->m_bounds |= marker->sceneBoundingRect();
    }
    // After clear_images with a separation of 10, a first picture 120 wide starts at 10 and the
    // next one at 10 + 120 + 10 = 140.
    impl->m_offset += item->pixmap().width() + impl->m_separation;

    // The frames are joined to a copy, since they come and go and m_bounds only ever grows.
    QRectF bounds = impl->m_bounds;
    for (int i = 0; i < impl->m_frames.size(); ++i)
        bounds |= impl->m_frames[i]->sceneBoundingRect();
    const int sep = impl->m_separation;
    setSceneRect(bounds.adjusted(-sep, -sep, sep, sep));

    ++impl->m_images;
    impl->m_loaded.push_back(name);
    // Only a selected picture changes the frames; redrawing them for every
    // other one would make each add cost more the longer the row.
    if (std::find(impl->m_selected.begin(), impl->m_selected.end(), qname) != impl->m_selected.end()) {
        const int ret = WZ_PASS_ON(display_selection());
        if (iswzwarn(ret))
            return ret;
    }
    return WZErrC_okSucceeded;
}

void WZImageBrowserQt::clear_images()
{
    // Taking selected items out would tell selected_changed, which would
    // rebuild the selection from what is left.
    SignalBlock quiet(*this);
    // The frames go first, so that the loop below does not put them among the spares.
    drop_frames();
    // Drops what the row before last left unused; only the items of the row now being cleared are
    // kept.
    impl->m_spare.clear();
    const bool records = pictures_are_records();
    for (QGraphicsItem* item : items()) {
        removeItem(item);
        // An item put back by add_image would otherwise come in still selected.
        item->setSelected(false);
        // A record's item stays its record's; everything else is ours.
        if (!(records && dynamic_cast<QGraphicsPixmapItem*>(item) != nullptr))
            impl->m_spare.push_back(item);
    }
    // The row begins one separation from the left. m_pending and m_selected are not touched, since
    // load_images sets them before it calls this.
    impl->m_offset = impl->m_separation;
    impl->m_images = 0;
    impl->m_loaded.clear();
    impl->m_bounds = QRectF();
}

// Replaces the row. The old position of the first selected picture is worked out before
// clear_images empties m_loaded; if that picture is not among the new names, the one now at its
// position is selected instead. With oneBatch the remaining names wait for later calls of
// load_next.
int WZImageBrowserQt::load_images(const std::vector<std::string>& names, const std::vector<std::string>& linked,
                                  bool resetSelection, bool oneBatch, int maxPerBatch)
{
    for (QGraphicsView* view : views()) {
        // The position is saved and the bar moved to its start, because load_next restores the
        // position only in a view whose bar stands below 1. With several views the last one's
        // position is kept.
        impl->m_scrollPos = view->horizontalScrollBar()->value();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
    }
    impl->m_ensureSelected = false;

    size_t p = 0;
    bool stays = false;
    if (!impl->m_selected.empty()) {
        const std::string first = impl->m_selected.front().toUtf8().toStdString();
        // Searches from the end and turns the result into a forward index: for c in a b c d,
        // rend() - last is 3, so p becomes 2.
        const auto last = std::find(impl->m_loaded.rbegin(), impl->m_loaded.rend(), first);
        if (last != impl->m_loaded.rend())
            p = static_cast<size_t>(impl->m_loaded.rend() - last - 1);
        if (p == 0) {
            const auto waiting = std::find(impl->m_pending.begin(), impl->m_pending.end(), first);
            if (waiting != impl->m_pending.end()) {
                // Waiting names count on after the loaded ones: with 30 loaded, the fourth waiting
                // name has position 33.
                p = impl->m_loaded.size() + static_cast<size_t>(waiting - impl->m_pending.begin());
                impl->m_ensureSelected = true;
            }
        }
        stays = contains(names, first);
    }

    impl->m_pending = names;
    impl->m_hasLink = linked;
    if (!stays) {
        impl->m_selected.clear();
        // With c of a b c d selected, the new names a b d select d, at position 2; the new names a
        // b select b, because the position is cut to the last one.
        if (!names.empty())
            impl->m_selected.push_back(QString::fromStdString(names[std::min(p, names.size() - 1)]));
    }

    clear_images();
    // Runs at least once, so a single batch is loaded even with oneBatch. Each round takes at
    // least one name off m_pending, so the loop ends.
    do {
        const int ret = WZ_PASS_ON(load_next(maxPerBatch));
        if (iswzwarn(ret))
            return ret;
    } while (!oneBatch && !impl->m_pending.empty());

    // reset_selection emits image_selected itself. Otherwise the signal goes out only when the old
    // first selection is not in the new row.
    if (resetSelection) {
        const int ret = WZ_PASS_ON(reset_selection());
        if (iswzwarn(ret))
            return ret;
        impl->m_scrollPos = 0;
    } else if (!stays) {
        emit image_selected(impl->m_selected.empty() ? QString() : impl->m_selected.front());
    }
    return WZErrC_ok;
}

int WZImageBrowserQt::load_next(int maxPerBatch)
{
    // A cap below one still adds one name, so every batch makes progress.
    const int cap = std::max(1, maxPerBatch);
    int added = 0;
    while (added < cap && !impl->m_pending.empty()) {
        const std::string name = impl->m_pending.front();
        // The name leaves the queue before it is tried, so one that fails is not tried again by
        // the next call.
        impl->m_pending.erase(impl->m_pending.begin());
        const int ret = WZ_PASS_ON(add_image(name));
        if (iswzwarn(ret))
            return ret;
        ++added;
        // A name that gave no picture ends the batch early; the rest stay pending.
        if (ret != WZErrC_okSucceeded)
            break;
    }
    // Scrolling waits for the complete row, as before that the scene may be too narrow to reach
    // the position.
    if (!impl->m_pending.empty())
        return WZErrC_ok;

    if (impl->m_ensureSelected) {
        ensure_first_frame_visible();
        impl->m_ensureSelected = false;
    } else {
        for (QGraphicsView* view : views()) {
            // A bar already moved away from its start is left where the user put it.
            if (view->horizontalScrollBar()->value() < 1)
                view->horizontalScrollBar()->setValue(impl->m_scrollPos);
        }
    }
    return WZErrC_ok;
}

// Rebuilds the frames and the scene's selection from m_selected. It emits nothing; the callers
// decide whether image_selected is due.
int WZImageBrowserQt::display_selection()
{
    SignalBlock quiet(*this);
    drop_frames();
    // The scene's selection follows the list exactly.
    clearSelection();
    if (impl->m_selected.empty())
        return WZErrC_ok;

    // The topmost picture of each name, found in one pass.
    QHash<QString, QGraphicsItem*> pictures;
    // Descending order brings the topmost item first and the contains test keeps it. The old
    // frames carry names too, so they must be gone by now.
    for (QGraphicsItem* item : items(Qt::DescendingOrder)) {
        const QVariant name = item->data(0);
        if (name.isValid() && !pictures.contains(name.toString()))
            pictures.insert(name.toString(), item);
    }
    QSet<QString> framed;
    for (const QString& name : impl->m_selected) {
        // A pending name has no item yet and is passed over; add_image calls this method again
        // when its picture arrives.
        QGraphicsItem* item = pictures.value(name, nullptr);
        if (item == nullptr || framed.contains(name))
            continue;
        framed.insert(name);
        item->setSelected(true);
        const QRectF r = item->sceneBoundingRect();
        // The frame stands a little outside the picture: one from (10, 0) to (130, 90) gets a
        // rectangle from (9, -1) to (132, 92).
        auto* frame = new QGraphicsRectItem(
            QRectF(QPointF(r.left() - 1, r.top() - 1), QPointF(r.right() + 2, r.bottom() + 2)));
        frame->setPen(QPen(QColor(255, 0, 0), 4));
        frame->setBrush(Qt::NoBrush);
        // The frame lies above its picture, so it carries the same name for name_at to find there.
        frame->setData(0, name);
        addItem(frame);
        // Frames follow the order of m_selected, so m_frames[0] belongs to the first selected
        // picture that is in the scene.
        impl->m_frames.push_back(frame);
    }
    return WZErrC_ok;
}

void WZImageBrowserQt::ensure_first_frame_visible()
{
    if (impl->m_frames.empty())
        return;
    for (QGraphicsView* view : views())
        view->ensureVisible(impl->m_frames[0], C_VisibleMargin, C_VisibleMargin);
}

void WZImageBrowserQt::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Stored before the base class handles the press, because that may change the selection and so
    // run selected_changed, which reads the position.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        impl->m_pressPos = event->scenePos();
    QGraphicsScene::mousePressEvent(event);
}

void WZImageBrowserQt::selected_changed()
{
    const QString remembered = impl->m_selected.empty() ? QString() : impl->m_selected.front();
    const QList<QGraphicsItem*> chosen = selectedItems();
    // The scene has nothing selected any more. If a plain press led to this, the picture under it
    // is looked up by position; without a press the list stays as it is.
    if (chosen.isEmpty()) {
        const QPointF at = impl->m_pressPos;
        if (std::fabs(at.x()) > 1e-12 || std::fabs(at.y()) > 1e-12) {
            const int ret = handle_click(at);
            if (iswzwarn(ret))
                wzhandle_error(ret, 2);
        }
        impl->m_pressPos = QPointF();
        return;
    }

    QSet<QString> names;
    for (const QGraphicsItem* item : chosen)
        names.insert(item->data(0).toString());
    // Rebuilt in the order of the row, not of the clicks, and each name once. Names that are still
    // pending drop out.
    impl->m_selected.clear();
    QSet<QString> taken;
    for (const std::string& loaded : impl->m_loaded) {
        const QString name = QString::fromStdString(loaded);
        if (names.contains(name) && !taken.contains(name)) {
            taken.insert(name);
            impl->m_selected.push_back(name);
        }
    }
    const int ret = WZ_PASS_ON(display_selection());
    if (iswzwarn(ret) && wzhandle_error(ret, 2) > 1)
        return;
    // Only a single selection is scrolled to; with several the view stays where the user is
    // selecting.
    if (impl->m_frames.size() == 1) {
        for (QGraphicsView* view : views())
            view->ensureVisible(impl->m_frames[0]);
    }
    // Listeners hear only of a new first name: with b selected, adding d is silent, while adding a
    // emits a.
    const QString first = impl->m_selected.empty() ? QString() : impl->m_selected.front();
    if (first != remembered)
        emit image_selected(first);
}

std::string WZImageBrowserQt::name_at(const QPointF& pos) const
{
    // The topmost item with a name wins; a picture and its frame give the same one.
    for (QGraphicsItem* item : items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        const std::string name = name_of(*item);
        if (!name.empty())
            return name;
    }
    return std::string();
}

int WZImageBrowserQt::handle_click(const QPointF& pos)
{
    // The press is used up, so a later change of the selection does not handle it again.
    impl->m_pressPos = QPointF();
    const std::string name = name_at(pos);
    if (name.empty())
        return WZErrC_ok;
    // Already the only selection, so listeners are not told twice.
    if (impl->m_selected.size() == 1 && impl->m_selected.front() == QString::fromStdString(name))
        return WZErrC_ok;
    impl->m_selected.assign(1, QString::fromStdString(name));
    const int ret = WZ_PASS_ON(display_selection());
    if (iswzwarn(ret))
        return ret;
    emit image_selected(QString::fromStdString(name));
    return WZErrC_ok;
}

int WZImageBrowserQt::select_one(const std::string& name)
{
    // The name need not be in the row: then no frame is drawn and nothing scrolls, but
    // image_selected still reports it.
    impl->m_selected.assign(1, QString::fromStdString(name));
    const int ret = WZ_PASS_ON(display_selection());
    if (iswzwarn(ret))
        return ret;
    ensure_first_frame_visible();
    emit image_selected(QString::fromStdString(name));
    return WZErrC_ok;
}

int WZImageBrowserQt::select_image(const std::string& name)
{
    // An old press must not be taken for a click on the picture beneath it when the selection
    // changes.
    impl->m_pressPos = QPointF();
    {
        SignalBlock quiet(*this);
        clearSelection();
    }
    impl->m_selected.clear();
    if (name.empty()) {
        emit image_selected(QString());
        return WZErrC_ok;
    }
    const int ret = WZ_PASS_ON(select_one(name));
    if (iswzwarn(ret))
        return ret;
    // If the row is still loading, load_next scrolls to this selection when the last name has been
    // added.
    impl->m_ensureSelected = true;
    return WZErrC_ok;
}

int WZImageBrowserQt::select_all()
{
    impl->m_pressPos = QPointF();
    impl->m_selected.clear();
    // Pending names are selected too, so their pictures get frames as they arrive.
    for (const auto* list : {&impl->m_loaded, &impl->m_pending}) {
        for (const std::string& name : *list)
            impl->m_selected.push_back(QString::fromStdString(name));
    }
    const int ret = WZ_PASS_ON(display_selection());
    if (iswzwarn(ret))
        return ret;
    ensure_first_frame_visible();
    if (!impl->m_selected.empty())
        emit image_selected(impl->m_selected.front());
    impl->m_ensureSelected = true;
    return WZErrC_ok;
}

int WZImageBrowserQt::next_image()
{
    impl->m_pressPos = QPointF();
    const int p = get_selected_index();
    if (p < 0)
        return WZErrC_ok;
    // Goes round among the loaded pictures only: in a row of 5, index 4 leads to 0. p was found in
    // m_loaded, so the row is not empty here.
    const int next = p + 1 < static_cast<int>(impl->m_loaded.size()) ? p + 1 : 0;
    return WZ_PASS_ON(select_one(impl->m_loaded[static_cast<size_t>(next)]));
}

int WZImageBrowserQt::previous_image()
{
    impl->m_pressPos = QPointF();
    const int p = get_selected_index();
    if (p < 0)
        return WZErrC_ok;
    // The other way round: index 0 leads to the last loaded picture.
    const int previous = p > 0 ? p - 1 : static_cast<int>(impl->m_loaded.size()) - 1;
    return WZ_PASS_ON(select_one(impl->m_loaded[static_cast<size_t>(previous)]));
}

int WZImageBrowserQt::reset_selection()
{
    impl->m_pressPos = QPointF();
    impl->m_selected.clear();
    // Normally inside the first picture of a fresh row.
    const std::string name = name_at(QPointF(15, 15));
    // Nothing at that point leaves the selection empty, and the empty name is then reported.
    if (!name.empty())
        impl->m_selected.push_back(QString::fromStdString(name));
    emit image_selected(QString::fromStdString(name));
    const int ret = WZ_PASS_ON(display_selection());
    if (iswzwarn(ret))
        return ret;
    for (QGraphicsView* view : views()) {
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
    }
    return WZErrC_ok;
}

void WZImageBrowserQt::get_all_selected(std::vector<std::string>& names) const
{
    // Appends to names without clearing it, and includes names whose pictures are still pending.
    for (const QString& name : impl->m_selected)
        names.push_back(name.toUtf8().toStdString());
}

int WZImageBrowserQt::get_selected_index() const
{
    if (impl->m_selected.empty())
        return -1;
    const std::string first = impl->m_selected.front().toUtf8().toStdString();
    const auto found = std::find(impl->m_loaded.begin(), impl->m_loaded.end(), first);
    // A selected name that is still pending gives -1 like no selection, so next_image and
    // previous_image then do nothing.
    return found == impl->m_loaded.end() ? -1 : static_cast<int>(found - impl->m_loaded.begin());
}

std::string WZImageBrowserQt::next_image_name(const std::string& name) const
{
    std::vector<std::string> all = impl->m_loaded;
    // Unlike next_image, this also goes on into the names still waiting.
    all.insert(all.end(), impl->m_pending.begin(), impl->m_pending.end());
    if (all.size() < 2)
        return std::string();
    const auto found = std::find(all.begin(), all.end(), name);
    if (found == all.end())
        return std::string();
    const size_t next = static_cast<size_t>(found - all.begin()) + 1;
    // The remainder leads from the last name to the first: with 3 names, index 2 gives 3 % 3 = 0.
    // A list of one has no next name and was answered above.
    return all[next % all.size()];
}

int WZImageBrowserQt::get_npending() const
{
    return static_cast<int>(impl->m_pending.size());
}

int WZImageBrowserQt::get_nimages() const
{
    return impl->m_images;
}

void WZImageBrowserQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZImageBrowserQt", os, indent);
    // The index tells the names of a list apart, as they share one label. The selection is not
    // written.
    for (size_t i = 0; i < impl->m_loaded.size(); ++i)
        d.add_entry("impl->m_loaded", impl->m_loaded[i], static_cast<int>(i));
    for (size_t i = 0; i < impl->m_pending.size(); ++i)
        d.add_entry("impl->m_pending", impl->m_pending[i], static_cast<int>(i));
    for (size_t i = 0; i < impl->m_hasLink.size(); ++i)
        d.add_entry("impl->m_hasLink", impl->m_hasLink[i], static_cast<int>(i));
    d.add_entry("impl->m_separation", std::to_string(impl->m_separation));
    d.add_entry("impl->m_offset", std::to_string(impl->m_offset));
    d.add_entry("impl->m_images", std::to_string(impl->m_images));
    WZWindowQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZImageBrowserQt& browser)
{
    browser.dump(os, 0);
    return os;
}
