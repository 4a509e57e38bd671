#include "tests/LibDatabase/dbtestutil.h"

#include "LibCore/error/wzerror.h"

#include <sstream>

namespace dbtest {

void add_objects(WZDatabase& db, int count)
{
    for (int i = 0; i < count; ++i) {
        WZDBObject* object = new WZDBObject();
        if (iswzwarn(db.add_object(object, nullptr, "", "", -1, "", -1)))
            delete object;
    }
}

std::string text_of(const WZDatabase& db)
{
    std::ostringstream os;
    db.write(os, 0, true, "", -1);
    return os.str();
}

std::string take_error_text()
{
    WZError* error = get_wzerror();
    if (!error->is_error())
        return std::string();
    const std::string text = error->get_details(WZErrAspectSystem);
    error->clear_all();
    return text;
}

} // namespace dbtest
