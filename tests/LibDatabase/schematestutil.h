// Helpers of the schema dialog and editor tests: a loaded document with
// specs, queries and objects, the rows of a list, and a hand for the modal
// editors that the schema commands open.
#pragma once

#include "LibDatabase/db/wzdatabase.h"
#include "tests/LibDatabase/overlaytestutil.h"

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;
class WZDBObject;
class WZObjectSpec;
class WZQuery;
class WZTreeWidgetQt;

namespace schematest {

// A document on a fresh file of the document-window application.
struct Doc
{
    Doc();
    ~Doc();
    // Adds a spec (its own operation) and parses it; a parse failure is
    // left for the test to find.
    WZObjectSpec* spec(const std::string& name, const std::string& text);
    WZQuery* query(const std::string& name, const std::string& text);
    // A new top-level object of the spec.
    WZDBObject* object_of(const WZObjectSpec& spec);
    std::string path;
    WZDatabase db;
};

// For its life the parameter "Editor" names a stand-in outside editor, a
// shell script that appends a line "# more" to the file it is given.
class StandInEditor
{
public:
    StandInEditor();
    ~StandInEditor();
    StandInEditor(const StandInEditor&) = delete;
    StandInEditor& operator=(const StandInEditor&) = delete;
};

// The button of the strip whose tooltip starts with the text, or null.
QAbstractButton* button_with_tip(const QWidget& strip, const std::string& tip);

// True when the object is gone: deleted objects stay findable by id.
bool gone(const WZDBObject* object);

// The texts of the list's top-level rows, top to bottom.
std::vector<std::string> rows(const WZTreeWidgetQt& list);

// Hands every modal dialog but a question box to `act`, once each and
// after the answering hand's poll has returned (so `act` may open boxes of
// its own).
void on_each_dialog(overlaytest::Answers& answers, const std::function<void(QWidget*)>& act);

} // namespace schematest
