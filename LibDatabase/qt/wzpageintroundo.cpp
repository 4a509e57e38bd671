// Gives the quick tour (a window of the GUI library, which knows no
// database) the undo and redo of the database it is handed.
#include "LibDatabase/db/wzdatabase.h"
#include "LibGui/qt/wzpageintroqt.h"

namespace {

bool can(WZDatabase& database, bool redo)
{
    return redo ? database.can_redo() : database.can_undo();
}

std::string operation(WZDatabase& database, bool redo)
{
    return redo ? database.get_redo_operation() : database.get_undo_operation();
}

int run(WZDatabase& database, bool redo)
{
    return redo ? database.redo() : database.undo();
}

const bool installed = [] {
    WZPageIntroQt::set_undo_hooks({&can, &operation, &run});
    return true;
}();

} // namespace
