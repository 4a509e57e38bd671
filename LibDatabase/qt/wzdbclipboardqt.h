#pragma once

#include "LibDatabase/db/wzdbclipboard.h"

#include <ostream>

// The object clipboard of a document window. So far it is the database's
// clipboard; the system clipboard and its menus come later.
class WZDBClipboardQt : public WZDBClipboard
{
public:
    explicit WZDBClipboardQt(WZDatabase& db);
    ~WZDBClipboardQt() override;
    void dump(std::ostream& os, int indent) const override;
};
