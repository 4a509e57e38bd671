#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDate/dateset/wzdatesetentry.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// An ordered collection of time slots, each tagged with an int id; slots of
// one id are merged with each other, slots of different ids may overlap.
// On top of it, working-time arithmetic: cutting ranges out, how much set
// time lies in a range, where an amount of set time ends, and allocating
// set time into another set. An id below 0 given to an operation means
// every id. Stored class "WZDateSet", one field line "s" per entry.
class WZDateSet : public WZObject
{
public:
    WZDateSet();
    WZDateSet(const WZDateSet& other);
    ~WZDateSet() override;

    WZDateSet& operator=(const WZDateSet& other);
    bool operator==(const WZDateSet& other) const;
    bool operator!=(const WZDateSet& other) const { return !(*this == other); }
    WZDateSetEntry& operator[](int index) { return *m_slot[index]; }
    const WZDateSetEntry& operator[](int index) const { return *m_slot[index]; }
    int size() const { return m_slot.size(); }

    void set_defaults(bool base);
    // Empties the entries (not those waiting for finish_bulk_add).
    void clear();
    bool get_keepduration() const { return m_keepDuration; }
    void set_keepduration(bool keep) { m_keepDuration = keep; }

    // Start of the first entry, end of the last entry in order; the zero
    // date when the set is empty.
    WZDate start() const;
    WZDate end() const;
    // The latest end of all entries (an earlier entry of another id may
    // reach past the last one's end); the zero date when empty.
    WZDate latest_end() const;
    WZDuration duration() const;
    // Some entry contains the date, both ends included.
    bool match(const WZDate& date) const;

    void add(const WZDateSlot& slot, int id);
    void add(const WZDateSet& other);
    void add_return(WZDateSet& other);
    void bulk_add(const WZDateSlot& slot, int id);
    int finish_bulk_add();
    int safe_add(const WZDateSlot& slot, int id, int hint, bool bisect);
    int erase(int index);
    int safe_find(const WZDate& date, int hint, bool bisect) const;
    int safe_rfind(const WZDate& date, int hint, bool bisect) const;
    // Deletes empty entries (when two or more), sorts when asked, merges
    // entries of one id that overlap or touch.
    void cleanup(bool sort);

    // Subtraction, queries and time arithmetic.
    bool has_range(const WZDateSlot& range, int id) const;
    WZDuration query_range(const WZDateSlot& range, int id) const;
    bool query_range(const WZDateSlot& range, WZDateSet& out) const;
    void subtract(const WZDateSlot& cut, int id);
    void subtract(const WZDateSet& other);
    WZDate time_after(const WZDuration& amount) const;
    WZDate time_after(const WZDate& from, const WZDuration& amount) const;
    WZDate time_before(const WZDate& to, const WZDuration& amount) const;
    WZDuration allocate(WZDateSet& out, const WZDuration& want, const WZDate& from, const WZDate& to, bool fromEnd);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

private:
    // Index before which an entry goes in entry order, searching from start.
    int insert_position(const WZDateSetEntry& entry, int start) const;
    // The position search of safe_find (fromEnd false) and safe_rfind.
    int safe_search(const WZDate& date, int hint, bool bisect, bool fromEnd) const;
    // Cuts the slot out of entry i; a part after the cut goes back in.
    void cut_entry(int i, const WZDateSlot& cut);

    WZPtrArray<WZDateSetEntry> m_slot;
    WZPtrArray<WZDateSetEntry> m_bulkSlot;
    bool m_keepDuration;
};

std::ostream& operator<<(std::ostream& out, const WZDateSet& set);
