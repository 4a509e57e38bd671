#pragma once

#include "LibDatabase/qt/wzschemaitemeditqt.h"

#include <string>

class WZQuery;
class WZSlotQt;

// The "Edit Query" dialog: one stored query's name and text. The name
// reaches the query at every change of the field; Cancel's revert puts the
// old one back. Ok commits "Edit objectquery".
class WZQueryEditQt : public WZSchemaItemEditQt
{
    Q_OBJECT

public:
    WZQueryEditQt(WZDatabase& database, WZQuery& query, QWidget* parent);
    ~WZQueryEditQt() override;
    void set_defaults(bool withBase = true);

    // As WZSpecEditQt::start_edit, for queries ("Add query"; a copy is
    // named after its source with "Copy").
    static int start_edit(WZDatabase& database, int queryId, int copyId, const WZSlotQt& slot, QWidget* parent);

protected:
    int item_id() const override;
    std::string item_name() const override;
    std::string item_text() const override;
    void set_item_text(const std::string& text) override;
    int parse_item(int* errLine) override;
    void name_typed(const std::string& name) override;
    int store_name() override { return 0; }

private:
    WZQuery& m_query;
};
