#include "LibDatabase/db/wzdbscripthost.h"

#include "LibCore/action/wzactionmgr.h"
#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzregexp.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/db/wzscriptwatch.h"
#include "LibDatabase/db/wzurlcheck.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzid.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtScript/QScriptContext>

#include <algorithm>

namespace {

// The characters of an address that the question before opening it and
// the log show, and of a line of the question: a 200-character line made
// the question wider than the screen.
const std::size_t C_MaxShownAddressChars = 200;
const std::size_t C_QuestionLineChars = 60;

// An address as the log and the question show it: its encoded form, in
// which every character that is not plain ASCII is percent-encoded (a
// right-to-left override or a line break shows as what it is), cut. Only
// its start is encoded: every character encodes to one at least, and an
// address of millions of characters took seconds to encode whole.
std::string shown_address(const std::string& address)
{
    std::size_t end = std::min(address.size(), C_MaxShownAddressChars * 4);
    while (end < address.size() && (static_cast<unsigned char>(address[end]) & 0xC0) == 0x80)
        --end;
    const QString start = QString::fromStdString(address.substr(0, end));
    const QUrl url(start, QUrl::TolerantMode);
    const QByteArray encoded = url.isValid() ? url.toEncoded() : QUrl::toPercentEncoding(start, ":/?#[]@!$&'()*+,;=%");
    std::string shown = wz_short_text(encoded.toStdString(), C_MaxShownAddressChars);
    if (end < address.size() && encoded.size() <= static_cast<int>(C_MaxShownAddressChars))
        shown += "\xE2\x80\xA6";
    return shown;
}

// The text broken into lines of at most `width` characters.
std::string in_lines(const std::string& text, std::size_t width)
{
    std::string lines;
    std::size_t chars = 0;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && chars == width) {
            lines += '\n';
            chars = 0;
        }
        lines += c;
        chars += starts ? 1 : 0;
    }
    return lines;
}

// The run a host function was called from; null outside a script run.
WZDBScriptEngineQt* run_of(QScriptContext* context)
{
    return dynamic_cast<WZDBScriptEngineQt*>(context->engine());
}

std::string text(QScriptContext* context, int index)
{
    return context->argument(index).toString().toStdString();
}

int number(QScriptContext* context, int index)
{
    return context->argument(index).toInt32();
}

QScriptValue fail(QScriptContext* context, const std::string& message)
{
    return context->throwError(QString::fromStdString(message));
}

// Runs a script found for the target as a nested run: its own error stays
// in it and nothing reaches the caller, except that a call nested too deep
// is refused with an error thrown into the calling script.
QScriptValue run_nested(QScriptContext* context, WZDBScript& script, WZDBObject& target)
{
    if (WZScriptWatch::script_depth() >= WZScriptWatch::C_MaxNesting)
        return fail(context, WZScriptWatch::C_NestingMessage);
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Script " + script.get_name(),
                                   [&] { return script.run(target, false); });
    // A nested run stopped by the time limit stops its callers as well.
    WZScriptWatch::check();
    return context->argument(0);
}

QScriptValue run_found(QScriptContext* context, WZDBObject& target, const std::string& name)
{
    WZDBScript* script = target.edit_script(name);
    if (script == nullptr)
        return fail(context, "Could not find script " + name);
    return run_nested(context, *script, target);
}

// The answer of a prompt, or the end of the run: a cancelled prompt (or
// one that nobody can answer, with no prompter) ends the whole run as
// cancelled, so that a script asking in a loop stops at the first Cancel.
QScriptValue answer_or_cancel(bool answered, const std::string& answer)
{
    if (answered)
        return QScriptValue(QString::fromStdString(answer));
    WZScriptWatch::cancel();
    return QScriptValue();
}

QScriptValue choose(WZDBScriptEngineQt& run, const std::string& label, const std::vector<std::string>& items,
                    const std::string& current, bool editable)
{
    int index = 0;
    const auto found = std::find(items.begin(), items.end(), current);
    if (found != items.end())
        index = static_cast<int>(found - items.begin());
    std::string answer;
    WZScriptPrompter* prompter = WZScriptPrompter::installed();
    bool answered = false;
    {
        // Waiting for the user does not count against the run's time.
        const WZScriptWatch::Pause pause;
        answered = prompter && prompter->prompt_choice(run.get_name(), label, items, index, editable, answer);
    }
    return answer_or_cancel(answered, answer);
}

QScriptValue host_get(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    const std::string tag = text(context, 0);
    const WZVariable* variable = run->get_object()->get_var_by_tag(tag, false);
    if (variable == nullptr)
        return fail(context, "Unknown variable " + tag);
    return QScriptValue(QString::fromStdString(variable->get_value()));
}

QScriptValue host_set(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    const std::string tag = text(context, 0);
    WZDBObject& object = *run->get_object();
    if (object.get_var_by_tag(tag, false) == nullptr)
        return fail(context, "Unknown variable " + tag);
    // Each character takes a byte at least: a text longer in characters
    // than the bound in bytes is refused before it is converted.
    const QString given = context->argument(1).toString();
    std::string value;
    if (given.size() <= static_cast<int>(WZVariable::C_MaxValueSize))
        value = given.toStdString();
    if (given.size() > static_cast<int>(WZVariable::C_MaxValueSize) || value.size() > WZVariable::C_MaxValueSize)
        return context->throwError(
            QScriptContext::RangeError,
            QString("Value too large for WZSet: at most %1 MB.").arg(WZVariable::C_MaxValueSize >> 20));
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Setting " + tag, [&] {
        object.set_var_value(tag, value, false);
        return static_cast<int>(WZErrC_ok);
    });
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Updating the variables", [&] { return object.update_vars(); });
    return context->argument(0);
}

QScriptValue host_set_spec(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    WZDBObject& object = *run->get_object();
    WZDatabase* db = object.get_database();
    if (db == nullptr)
        return fail(context, "Could not locate the overall database.");
    const WZObjectSpec* base = db->get_child_base_spec(object);
    if (base == nullptr)
        return fail(context, "Object does not have an object spec");
    const std::string name = text(context, 0);
    const std::vector<std::string> allowed = db->get_derived_specs(*base, false, false);
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
        return fail(context, "Cannot set the spec to " + name + ".");
    if (const WZObjectSpec* spec = db->get_objectspec_by_name(name))
        WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Setting the spec " + name,
                                       [&] { return db->apply_objectspec_to_db(&object, spec->get_id(), true); });
    return context->argument(0);
}

QScriptValue host_prompt_text(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    const std::string label = text(context, 0);
    const std::string initial = text(context, 1);
    std::string answer;
    WZScriptPrompter* prompter = WZScriptPrompter::installed();
    bool answered = false;
    {
        const WZScriptWatch::Pause pause;
        answered = prompter && prompter->prompt_text(run->get_name(), label, initial, answer);
    }
    return answer_or_cancel(answered, answer);
}

std::vector<std::string> split_choices(const std::string& choices)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= choices.size()) {
        const std::size_t comma = std::min(choices.find(',', start), choices.size());
        if (comma > start)
            items.push_back(choices.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

QScriptValue host_prompt_choice(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    return choose(*run, text(context, 0), split_choices(text(context, 1)), text(context, 2),
                  context->argument(3).toBool());
}

QScriptValue host_prompt_db(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    if (db == nullptr)
        return context->argument(0);
    const std::string reference = "${" + text(context, 1) + "} $<" + text(context, 2) + ">";
    std::vector<std::string> values;
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Reading the values of " + reference,
                                   [&] { return db->get_ref_constraint_values(reference, values); });
    return choose(*run, text(context, 0), values, text(context, 3), context->argument(4).toBool());
}

QScriptValue host_gui_call(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    WZActionMgr* manager = db ? db->get_actionmgr() : nullptr;
    if (manager == nullptr)
        return context->argument(0);
    std::string p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = text(context, i + 1);
        if (p[i] == "undefined")
            p[i].clear();
    }
    const std::string command = text(context, 0);
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "The window command " + command, [&] {
        return manager->run_command(run->get_name(), WZId(-1, -1, -1), command, p[0], p[1], p[2], p[3]);
    });
    return context->argument(0);
}

QScriptValue host_call_self(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    return run_found(context, *run->get_object(), text(context, 0));
}

QScriptValue host_call_parent(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    WZDBObject* parent = run->get_object()->get_parent();
    if (parent == nullptr)
        return fail(context, "Object does not have a parent.");
    return run_found(context, *parent, text(context, 0));
}

QScriptValue host_call_child(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    const std::string name = text(context, 0);
    const std::string tag = text(context, 1);
    WZPtrArray<WZDBObject> children(false);
    run->get_object()->get_children_by_mtag(tag, children);
    if (number(context, 2) < 1) {
        if (children.size() == 0)
            return fail(context, "Could not find child " + tag);
        return run_found(context, *children[0], name);
    }
    for (int i = 0; i < children.size(); ++i) {
        if (WZDBScript* script = children[i]->edit_script(name)) {
            const QScriptValue result = run_nested(context, *script, *children[i]);
            if (context->engine()->hasUncaughtException())
                return result;
        }
    }
    return context->argument(0);
}

QScriptValue host_call_all(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    if (db == nullptr)
        return context->argument(0);
    const std::string name = text(context, 0);
    const bool all = number(context, 1) >= 1;
    for (int i = 0; i < db->get_nobjects(); ++i) {
        WZDBObject* object = db->get_object_by_index(i);
        if (object == nullptr || dynamic_cast<WZObjectSpec*>(object) != nullptr)
            continue;
        if (WZDBScript* script = object->edit_script(name)) {
            const QScriptValue result = run_nested(context, *script, *object);
            if (context->engine()->hasUncaughtException() || !all)
                return result;
        }
    }
    return context->argument(0);
}

QScriptValue host_call_id(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    WZDBObject* object = db ? db->get_object_by_id(number(context, 1)) : nullptr;
    WZDBScript* script = object ? object->edit_script(text(context, 0)) : nullptr;
    if (script == nullptr)
        return context->argument(0);
    return run_nested(context, *script, *object);
}

// One native call that matches a pattern against every value of the
// document: the matcher's work is counted as a query's is (WZQuery's work
// limit, WZRegExp::match_cost) before each match, and the run's time is
// looked at between matches, so that neither a long pattern over long
// values nor many values outlast the run's limit.
QScriptValue host_search_db(QScriptContext* context, QScriptEngine* engine)
{
    WZDBScriptEngineQt* run = run_of(context);
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    std::vector<int> ids;
    if (db) {
        const std::string specName = text(context, 0);
        const std::string tag = text(context, 1);
        const WZRegExp pattern(text(context, 2), /*wildcard=*/true, /*case_sensitive=*/false);
        double work = 0;
        bool tooMuch = false;
        auto matches = [&](const WZVariable* variable) {
            if (variable == nullptr || tooMuch)
                return false;
            work += 1 + pattern.match_cost(variable->get_value().size());
            tooMuch = work > WZQuery::get_work_limit();
            return !tooMuch && pattern.matches(variable->get_value());
        };
        for (int i = 0; i < db->get_nobjects(); ++i) {
            if (WZScriptWatch::expired()) {
                WZScriptWatch::check();
                return QScriptValue();
            }
            const WZDBObject* object = db->get_object_by_index(i);
            if (object == nullptr || object->get_obj_state() == WZDBObject::E_Deleted
                || dynamic_cast<const WZObjectSpec*>(object) != nullptr)
                continue;
            if (specName != "*") {
                const WZObjectSpec* spec = db->get_objectspec_by_id(object->get_specid());
                if (spec == nullptr || spec->get_name() != specName)
                    continue;
            }
            bool found = false;
            if (tag == "*") {
                for (int v = 0; v < object->get_nvars(false) && !found; ++v)
                    found = matches(object->get_var_by_index(v, false));
            } else {
                found = matches(object->get_var_by_tag(tag, false));
            }
            if (tooMuch)
                return context->throwError(QScriptContext::RangeError,
                                           QString("WZSearchDB needs more work than one call may do: at most %1 steps.")
                                               .arg(WZQuery::get_work_limit(), 0, 'f', 0));
            if (found)
                ids.push_back(object->get_id());
        }
    }
    QScriptValue array = engine->newArray(static_cast<uint>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        array.setProperty(static_cast<quint32>(i), QScriptValue(ids[i]));
    return array;
}

QScriptValue host_date_compare(QScriptContext* context, QScriptEngine*)
{
    if (run_of(context) == nullptr)
        return QScriptValue(0);
    const WZDate a = WZDateUtils::read_date(text(context, 0), nullptr, nullptr);
    const std::string op = text(context, 1);
    const WZDate b = WZDateUtils::read_date(text(context, 2), nullptr, nullptr);
    bool holds = false;
    if (op == "==")
        holds = a == b;
    else if (op == "<")
        holds = a < b;
    else if (op == "<=")
        holds = a <= b;
    else if (op == ">")
        holds = a > b;
    else if (op == ">=")
        holds = a >= b;
    return QScriptValue(holds ? 1 : 0);
}

QScriptValue host_date_eval(QScriptContext* context, QScriptEngine*)
{
    if (run_of(context) == nullptr)
        return context->argument(0);
    const WZDate date = WZDateUtils::read_date(text(context, 0), nullptr, nullptr);
    return QScriptValue(QString::fromStdString(date.to_string("")));
}

// Only web pages and mail are opened: a script is content of the document,
// and a document from elsewhere must not open local files or hand other
// schemes to their handlers. A mail address keeps only its subject and body
// (other fields make mail programs attach local files). One address per
// document session opens unasked (counted by the document, or per run for
// an object outside one); the user is asked about each further one, and
// after a No the run (or the sweep) opens none.
QScriptValue host_open_url(QScriptContext* context, QScriptEngine*)
{
    WZDBScriptEngineQt* run = run_of(context);
    if (run == nullptr)
        return context->argument(0);
    const std::string address = text(context, 0);
    const QUrl url(QString::fromStdString(address), QUrl::TolerantMode);
    if (!WZUrlCheck::is_allowed(url, true)) {
        wzlog(wzlocation(__FILE__, __LINE__),
              "Warning: a script asked to open \"%s\"; only http, https and mailto "
              "addresses are opened.",
              shown_address(address).c_str());
        return context->argument(0);
    }
    const QUrl target = WZUrlCheck::mail_fields_only(url);
    const std::string shown = shown_address(target == url ? address : target.toString().toStdString());
    int before = WZScriptWatch::count_address();
    WZDatabase* db = run->get_object()->get_database();
    if (before >= 0 && db != nullptr)
        before = std::max(before, db->count_script_address());
    bool open = before == 0;
    if (before > 0) {
        const WZScriptWatch::Pause pause;
        const std::string name = wz_short_text(run->get_name(), C_QuestionLineChars);
        open = wz_ask_question(name, "The script \"" + name + "\" asks to open another address:\n"
                                         + in_lines(shown, C_QuestionLineChars) + "\n\nOpen it?");
        // No: the run's further addresses are not opened, and not asked.
        if (!open)
            WZScriptWatch::refuse_addresses();
    }
    if (!open) {
        wzlog(wzlocation(__FILE__, __LINE__), "Warning: a script's further address \"%s\" was not opened.",
              shown.c_str());
        return context->argument(0);
    }
    QDesktopServices::openUrl(target);
    return context->argument(0);
}

} // namespace

const std::vector<WZDBScriptHost::Function>& WZDBScriptHost::functions()
{
    static const std::vector<Function> all = {
        {"WZGet", host_get},
        {"WZSet", host_set},
        {"WZSetSpec", host_set_spec},
        {"WZPromptText", host_prompt_text},
        {"WZPromptChoice", host_prompt_choice},
        {"WZPromptDB", host_prompt_db},
        {"WZGuiCall", host_gui_call},
        {"WZCallSelf", host_call_self},
        {"WZCallParent", host_call_parent},
        {"WZCallChild", host_call_child},
        {"WZCallAll", host_call_all},
        {"WZCallID", host_call_id},
        {"WZSearchDB", host_search_db},
        {"WZDateCompare", host_date_compare},
        {"WZDateEval", host_date_eval},
        {"WZOpenUrl", host_open_url},
    };
    return all;
}

void WZDBScriptHost::log_failure(const char* file, int line, const std::string& what, int value)
{
    if (!iswzwarn(value))
        return;
    WZError* errors = get_wzerror();
    const bool pending = errors->is_error() && errors->get_value() == value;
    // What failed names a tag or a script of the document: shown as the
    // log may show a document's text.
    wzlog(wzlocation(file, line), "%s failed: %s", wz_short_text(what).c_str(), pending ? wzsysinfo_get().c_str() : "");
    if (pending)
        errors->clear_last_error();
}
