#pragma once

#include "LibGui/qt/wzwindowqt.h"

#include <QGraphicsScene>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QGraphicsSceneMouseEvent;
class WZImageCacheQt;

// A row of pictures, taken through an image cache and named by their paths,
// of which the user selects one or several. The owner hands over the names
// to show and those that carry a small marker; the pictures are added in
// batches (load_images, then load_next until get_npending() is 0), at their
// own size, top edges at 0, a gap of 10 before, between and after them.
// The selection is kept across reloads where it can be, drawn as red frames,
// and every change of "the" selected picture (the first) is told through
// image_selected. GUI thread only.
//
// Who owns the items:
//   - a cache of pixmaps: every picture item and marker is the browser's;
//     emptying the row keeps picture items for reuse until the next empty;
//   - a cache of graphics items: the pictures are the records' own items,
//     which the browser only puts into its scene and takes out again (also
//     when it is destroyed) and never keeps elsewhere, so a record that is
//     unloaded or removed meanwhile leaves nothing dangling; markers and
//     frames are the browser's.
class WZImageBrowserQt : public QGraphicsScene, public WZWindowQt
{
    Q_OBJECT

public:
    // The cache must outlive the browser.
    explicit WZImageBrowserQt(WZImageCacheQt& cache);
    // A browser on the same cache with the other's lists and numbers; its
    // row is empty.
    WZImageBrowserQt(const WZImageBrowserQt& other);
    ~WZImageBrowserQt() override;
    // Copies the three name lists, the separation, offset, picture count and
    // saved scroll position; the scene's items stay as they are.
    WZImageBrowserQt& operator=(const WZImageBrowserQt& other);
    // Compares the three name lists, separation, offset and picture count.
    bool operator==(const WZImageBrowserQt& other) const;
    void set_defaults(bool base = true);

    // Shows a new list: the row is emptied and refilled, one batch with
    // oneBatch, else the whole list. The selection stays when its first
    // name is in names; otherwise the name at the same position (or the
    // last) is selected and told. resetSelection selects the first picture
    // instead. A picture that cannot be loaded ends the loading with its
    // warning; the pictures before it stay.
    int load_images(const std::vector<std::string>& names, const std::vector<std::string>& linked, bool resetSelection,
                    bool oneBatch, int maxPerBatch);
    // Adds up to maxPerBatch waiting pictures (at least one); ends early at
    // a picture that gives nothing to show. When nothing waits any more the
    // views are scrolled to the selection or back to where they were.
    int load_next(int maxPerBatch);
    // Adds one picture at the end of the row: WZErrC_okSucceeded; WZErrC_ok
    // when the record gives nothing to show; the record's warning when it
    // cannot be loaded.
    int add_image(const std::string& name);
    // Empties the row; the selection and the waiting names stay.
    void clear_images();

    int select_image(const std::string& name);
    int select_all();
    // The next (previous) picture of the row, wrapping at the end (start);
    // nothing when nothing is selected.
    int next_image();
    int previous_image();
    // Selects the first picture of the row and scrolls to the start.
    int reset_selection();
    // Redraws the frames of the selected names; the scene's selection
    // becomes exactly those pictures.
    int display_selection();

    void get_all_selected(std::vector<std::string>& names) const;
    // The position of the first selected name in the row, or -1.
    int get_selected_index() const;
    // The name after name in the row followed by the waiting names,
    // wrapping; "" when it is not there or there are fewer than two names.
    std::string next_image_name(const std::string& name) const;
    int get_npending() const;
    int get_nimages() const;

    void dump(std::ostream& os, int indent) const override;

signals:
    void image_selected(const QString& imageName);

public slots:
    void selected_changed();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int handle_click(const QPointF& pos);
    // The name of the topmost named item (a picture or its frame) at pos,
    // "" when none: a marker over a picture does not hide it.
    std::string name_at(const QPointF& pos) const;
    // Selects just name, redraws, scrolls its frame into view and tells it.
    int select_one(const std::string& name);
    void ensure_first_frame_visible();
    // Takes the selection frames out of the scene and deletes them.
    void drop_frames();
    // The cache stores graphics items: the pictures are its records'.
    bool pictures_are_records() const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZImageBrowserQt& browser);
