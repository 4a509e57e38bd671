/*
 * Edits one stored query by filling in the hooks of a general schema item editor. The static start
 * function finds, creates or copies the query and hands it to the base class's edit_item, along
 * with a function that builds the dialog. The dialog holds only a reference to the query, so the
 * query must outlive it.
 */
#include "LibDatabase/qt/wzqueryeditqt.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzquery.h"
#include "LibGui/qt/wzslotqt.h"

namespace {

// Declared early because the constructor needs it; the table itself stands at the end.
const WZSchemaItemEditQt::Texts* query_texts();

} // namespace

WZQueryEditQt::WZQueryEditQt(WZDatabase& database, WZQuery& query, QWidget* parent)
    : WZSchemaItemEditQt(database, *query_texts(), parent)
    , m_query(query)
{
    set_defaults(false);
}

WZQueryEditQt::~WZQueryEditQt() = default;

void WZQueryEditQt::set_defaults(bool withBase)
{
    WZSchemaItemEditQt::set_defaults(withBase);
}

// A negative queryId asks for a new query, copied from copyId unless that is negative too. With a
// queryId of 0 or more, copyId is ignored.
int WZQueryEditQt::start_edit(WZDatabase& database, int queryId, int copyId, const WZSlotQt& slot, QWidget* parent)
{
    WZQuery* query = nullptr;
    const bool creating = queryId < 0;
    if (creating) {
        const WZQuery* source = copyId >= 0 ? database.get_query_id(copyId) : nullptr;
        // If copyId matches no query, nothing is created and query stays null.
        if (copyId < 0) {
            query = database.create_query();
        } else if (source != nullptr) {
            query = database.create_query();
            *query = *source;
            // A copy of "Sales" is named "SalesCopy".
            query->set_name(source->get_name() + "Copy");
        }
        if (query != nullptr) {
            // The new query joins the database before the editor opens; on a warning no editor is
            // started.
            const int added = WZ_PASS_ON(database.add_query(query));
            if (iswzwarn(added))
                return added;
        }
    } else {
        query = database.get_query_id(queryId);
    }
    return WZ_PASS_ON(edit_item(
        database, query, creating, "query", [&] { return new WZQueryEditQt(database, *query, parent); }, slot));
}

int WZQueryEditQt::item_id() const
{
    return m_query.get_id();
}

std::string WZQueryEditQt::item_name() const
{
    return m_query.get_name();
}

std::string WZQueryEditQt::item_text() const
{
    return m_query.get_text();
}

void WZQueryEditQt::set_item_text(const std::string& text)
{
    m_query.set_text(text);
}

int WZQueryEditQt::parse_item(int* errLine)
{
    return WZ_PASS_ON(m_query.parse(/*keepPrompts=*/false, errLine));
}

void WZQueryEditQt::name_typed(const std::string& name)
{
    m_query.set_name(name);
}

namespace {

const WZSchemaItemEditQt::Texts* query_texts()
{
    // Static, so that the returned pointer stays valid. The strings are matched to the fields by
    // position, so their order must follow the struct.
    static const WZSchemaItemEditQt::Texts s_texts = {
        "WZQueryEditQt",
        "Edit Query",
        "queryNameLabel",
        "Query Name",
        "queryNameField",
        "The name for the query.",
        "queryDetails",
        "The actual details of the query.",
        "Test build the spec.",
        "Query.html",
        "This window lets you edit the details of a query.",
        "There is an error in this query (see build results).",
        "Edit objectquery",
    };
    return &s_texts;
}

} // namespace
