#pragma once

#include "LibDatabase/db/wzdbclipboard.h"

#include <ostream>
#include <string>

// The object clipboard of a document window: which objects the user has cut
// or copied, by id, for a later paste (the base's). It adds the window's
// checks: an empty selection, an id naming no object and a mandatory object
// are refused with a message, and a cut can delete the objects at once as
// one undoable operation. GUI thread only.
class WZDBClipboardQt : public WZDBClipboard
{
public:
    explicit WZDBClipboardQt(WZDatabase& db);
    ~WZDBClipboardQt() override;
    void dump(std::ostream& os, int indent) const override;

    void set_defaults(bool all);

    // Puts the ids on the clipboard as cut, after checking every one; a
    // refusal shows "Cut Object" and changes nothing. With `deleteNow` the
    // objects are deleted first, as one undoable "Delete Objects"; a delete
    // that is refused (an object open in an editor) stops there, returns
    // the refusal and leaves the clipboard as it was.
    int cut_objects(const WZIdList& ids, bool deleteNow);
    int cut_object(const WZId& id, bool deleteNow);
    int copy_objects(const WZIdList& ids);
    bool objects_cut() const;
    int cancel_cut();

private:
    // The refusal text for one id, empty when it may be cut.
    std::string refusal(int id, bool several) const;
    int delete_now(const WZIdList& ids);
};
