#pragma once

#include "LibComms/thread/wzthread.h"
#include "LibImage/qt/wzimageqt.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class WZMutexLocker;

// Image records (WZImageQt) by path. The cache creates a record on the first
// request for its path and owns it until it is removed; every request is
// stamped with a rising access number (0, 1, 2 ... whatever the path). As a
// WZThread it can decode a queue of paths on a load thread, leaving the GUI
// thread only the conversion of decoded pictures. Optional housekeeping
// bounds how many records stay loaded (purge_cache) and drops records whose
// files have gone (handle_deleted).
//
// Threads: the GUI thread may call everything; the load thread calls only
// get_image and WZImageQt::load(false), holding the record through a locker
// while it loads, so that a removal waits for the decode to end instead of
// deleting the record under it.
// Lock order, the same in every operation (a lock is only ever taken while
// holding those above it):
//   1. the cache's image mutex (the records, their index, the stamps, the
//      purge level and the check position);
//   2. a record's use mutex (WZImageQt);
//   3. a record's state mutex (WZImageQt).
// The load queue's mutex is never held together with another one. So
// load_foreground walks the records under the image mutex, and the load
// thread's appends (get_image) wait for it; a user holding a record through
// a locker never blocks an unload or purge on another thread, which waits.
class WZImageCacheQt : public WZThread
{
    Q_OBJECT

public:
    explicit WZImageCacheQt(WZImageQt::e_ImageType type);
    // A new, empty cache with the other's type and size limit.
    WZImageCacheQt(const WZImageCacheQt& other);
    // Stops the load thread, then deletes every record.
    ~WZImageCacheQt() override;
    // Copies the type and the size limit.
    WZImageCacheQt& operator=(const WZImageCacheQt& other);
    bool operator==(const WZImageCacheQt& other) const;
    // Empties the queue and clears the limit, stamps, purge level and check
    // position; the records stay.
    void set_defaults(bool base = true);

    // The record for path, created when needed; never null, owned by the
    // cache. With a locker (one that holds no mutex) the record's use mutex
    // is held through it when this returns. Every call is stamped.
    WZImageQt* get_image(const std::string& path, WZMutexLocker* locker = nullptr);

    WZImageQt::e_ImageType get_image_type() const;
    int get_cache_size() const;
    // The most loaded records to keep; 0, the start, means no limit.
    void set_cache_size(int size);

    int start_load_thread(WZThread::E_ThreadPriority priority);
    // Asks the load thread to end and waits for it; at once when it is not
    // running. Always WZErrC_ok.
    int stop_load_thread();
    // Replaces the load thread's queue (paths still waiting are dropped; a
    // path being decoded is finished) and wakes it.
    void load_replace(const std::vector<std::string>& paths);
    // Converts every decoded picture into its stored form. GUI thread.
    void load_foreground();

    // Unloads the record of path (creating an empty one for a new path).
    int unload_image(const std::string& path);
    // Deletes the record of path; a path the cache does not hold does
    // nothing.
    void remove_image(const std::string& path);
    // While more records are loaded than the limit allows, unloads loaded
    // records that nothing shows, the least recently requested first (the
    // earliest created among equal stamps). When more are shown than the
    // limit allows, nothing is unloaded. Always WZErrC_ok.
    int purge_cache();
    // Examines one record per call, in turn: one whose file has gone is
    // deleted unless its item stands in a scene. Always WZErrC_ok.
    int handle_deleted();

    int get_num_images() const;
    int get_purge_level() const;

    std::ostream& dump(std::ostream& os, int indent) const override;

signals:
    void create_image(const QString& image);

public slots:
    void image_needs_creating(const QString& pathname);

protected:
    // The load thread: waits (at most 10 s at a time) for a wake-up, then
    // loads the queued paths in order until the queue is empty or it is
    // asked to stop. A load that raises an error ends it with that value.
    int func() override;
    void wake_thread() override;

private:
    // Takes the record at index out of the array and index and deletes it;
    // the image mutex is held by the caller.
    void delete_record_at(int index);

    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& os, const WZImageCacheQt& cache);
