// Document scripts: the input is a script text, run on an object of a
// document (a start-up script's place) and worked out as a derived
// expression, under the watch with short limits. Addresses it opens are
// recorded, never opened; questions are answered no; no prompt can be
// answered, so a prompt cancels the run.
// Rules: a run ends, as done or with an error text of bounded size, and
// never with an error record; a value it sets stays within the bound of a
// value; an expression gives its value or stays as written.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzguihooks.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/db/wzvariable.h"
#include "tests/fuzz/fuzzsupport.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <string>

namespace {

// The bound of a value.
const std::size_t C_MaxValue = WZVariable::C_MaxValueSize;
// The longest error text shown: a cut text and its ellipsis.
const std::size_t C_MaxErrorText = 1000 + 3;

// Takes the addresses a script opens, so that nothing is opened.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    UrlSink()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }

public slots:
    void open(const QUrl&) {}
};

bool say_no(const std::string&, const std::string&)
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    static UrlSink* sink = new UrlSink;
    (void)sink;
    wz_set_question(&say_no);
    // Loops cost little; stopped texts are forgotten so that every input
    // is run alike.
    wzfuzz::short_script_limits(200, 20);
    WZScriptWatch::forget_stopped();
    const std::string input = wzfuzz::text_of(data, size);
    try {
        WZDatabase db("T");
        if (db.load("", false, "", false, false, false) != WZErrC_ok)
            wzfuzz::fail("an empty document does not load", "");
        auto* object = new WZDBObject;
        if (iswzwarn(db.add_object(object, nullptr, "", "", -1, "", -1)))
            wzfuzz::fail("an object cannot be added", "");
        object->add_var(new WZVariable("v", "old", true));
        WZDBScript script("fuzz", input);
        const int ran = script.run(*object, false);
        wzfuzz::note("run " + std::to_string(ran) + ": " + script.get_error_text());
        if (ran != WZErrC_ok && ran != WZErrC_okCancel)
            wzfuzz::fail("a run gave another value than done or stopped", "input: " + input);
        if (ran == WZErrC_okCancel && script.get_error_text().empty() && script.get_error_line() < 0)
            wzfuzz::fail("a run stopped without saying why", "input: " + input);
        if (script.get_error_text().size() > C_MaxErrorText)
            wzfuzz::fail("a run's error text is not cut", "input: " + input);
        if (object->get_var_by_tag("v", false)->get_value().size() > C_MaxValue)
            wzfuzz::fail("a value grew past its bound", "input: " + input);
        WZDBScriptCache cache;
        bool failed = false;
        const std::string value = cache.evaluate(input, 0, failed);
        if (failed && value != input)
            wzfuzz::fail("a failed expression does not stay as written", "input: " + input);
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a script threw an error record", details.get_details(WZErrAspectSystem) + "\ninput: " + input);
    }
    wz_set_question(nullptr);
    wzfuzz::clear_errors();
    return 0;
}

#include "fuzz_script.moc"
