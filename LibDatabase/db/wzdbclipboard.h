#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzidlist.h"

#include <ostream>
#include <string>
#include <vector>

class WZDatabase;
class WZDBObject;

// The object clipboard of one database: the ids of the objects copied or
// cut, and the process-wide list of ids cut and waiting to be moved. Pasting
// moves cut objects under a target and adds copies of copied ones. The
// window layer's clipboard derives from it and fills the lists.
class WZDBClipboard
{
public:
    // One line of a list of possible children.
    struct ListEntry
    {
        std::string m_spec;
        std::string m_memberTag;
        std::string m_text;
        static bool greater(const ListEntry& a, const ListEntry& b);
    };

    explicit WZDBClipboard(WZDatabase& db);
    WZDBClipboard(const WZDBClipboard& other);
    virtual ~WZDBClipboard();
    virtual void dump(std::ostream& os, int indent) const;

    WZDBClipboard& operator=(const WZDBClipboard& other);
    bool operator==(const WZDBClipboard& other) const;
    void set_defaults(bool all);

    bool get_was_copied() const { return m_wereCopied; }
    bool clipboard_has_object() const { return m_id.size() > 0; }
    static bool is_cut(int id);

    // Cut objects are never pasted into themselves or below themselves:
    // such a target is refused with a warning before anything is pasted.
    int do_paste(WZDBObject* target, WZPtrArray<WZDBObject>& out, const std::string& memberTag);
    int do_paste_as(WZDBObject* target, WZPtrArray<WZDBObject>& out, const std::string& memberTag,
                    const std::string& specName);

    static std::vector<ListEntry> get_possible_children(WZDatabase& db, const WZDBObject& object);
    std::vector<ListEntry> get_matching_children(const WZDBObject& target) const;
    static void finalise_list(std::vector<ListEntry>& list);

protected:
    // A warning when a cut object on the clipboard is the target or one of
    // its ancestors; ok otherwise.
    int check_cut_target(const WZDBObject& target) const;
    // Empties the output list (the pasted objects belong to the database)
    // and checks the target.
    int prepare_paste(WZDBObject* target, WZPtrArray<WZDBObject>& out) const;
    int finish_paste(WZDBObject* target);

    WZDatabase& m_db;
    bool m_wereCopied;
    WZIdList m_id;
    static WZIdList m_cutID;
};

std::ostream& operator<<(std::ostream& os, const WZDBClipboard& clipboard);
