#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <iosfwd>

class QVBoxLayout;
class WZButtonBoxQt;
class WZDatabase;
class WZScriptListQt;

// The "Global Scripts" dialog: the script list of the database object
// itself, so that scripts kept there can run for any entry of the
// application. The database is itself an object: its own scripts are the
// user scripts, those of its spec the system scripts.
class WZGlobalScriptQt : public WZDialogQt
{
    Q_OBJECT

public:
    explicit WZGlobalScriptQt(QWidget* parent);
    ~WZGlobalScriptQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Shows the database's scripts (the list's initialise).
    int initialise(WZDatabase& db);
    int update_display() override;

    // Creates the dialog over parent and runs it modally on the database.
    static int start_edit(WZDatabase& db, QWidget* parent);

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    WZScriptListQt* scriptList;
    WZButtonBoxQt* buttonBox;

public slots:
    void close_pressed();
};

std::ostream& operator<<(std::ostream& os, const WZGlobalScriptQt& dialog);
