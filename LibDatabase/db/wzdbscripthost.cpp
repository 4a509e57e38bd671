#include "LibDatabase/db/wzdbscripthost.h"

#include "LibCore/action/wzactionmgr.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbscript.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/worker/wzscriptbounds.h"
#include "LibDatabase/db/wzscriptprompter.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/db/wzurlcheck.h"
#include "LibDatabase/db/wzvariable.h"
#include "LibDatabase/worker/wzpatternrun.h"
#include "LibDate/date/wzdateparser.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzid.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtScript/QScriptContext>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The characters of an address that the question before opening it and
// the log show; the question shows its host first and whole
// (WZUrlCheck::question).
const std::size_t C_MaxShownAddressChars = 200;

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

// The longest text an argument may be: four times what one built-in may
// build (an address made of a built text and a prefix is read whole).
const int C_MaxArgumentLength = 4 * WZScriptBounds::C_MaxTextLength;
// The bytes the arguments of one call may take together on their way to
// the program: less than a message may hold.
const std::size_t C_MaxArgumentBytes = WZScriptWire::C_MaxMessageBytes - (1u << 20);

// The arguments of a host call, read on the engine's thread: each as a
// text, a number and a flag, as the function takes it.
struct Args
{
    std::vector<std::string> text;
    std::vector<int> number;
    std::vector<bool> flag;
};

// What a host call gives back; made into a value on the engine's thread.
struct Reply
{
    enum class Kind { First, Undefined, Text, Number, Ids, Error, RangeError };
    Kind kind = Kind::First;
    std::string text;
    int number = 0;
    std::vector<int> ids;
};

Reply first_argument()
{
    return Reply();
}

Reply fail(const std::string& message)
{
    Reply reply;
    reply.kind = Reply::Kind::Error;
    reply.text = message;
    return reply;
}

Reply text_reply(const std::string& text)
{
    Reply reply;
    reply.kind = Reply::Kind::Text;
    reply.text = text;
    return reply;
}

Reply number_reply(int number)
{
    Reply reply;
    reply.kind = Reply::Kind::Number;
    reply.number = number;
    return reply;
}

// The run a host function was called from, in the program: the object it
// runs on and the script's name.
struct Caller
{
    WZDBObject* object;
    std::string name;
    WZDBObject* get_object() const { return object; }
    const std::string& get_name() const { return name; }
};

// The run a host function was called from in the worker; null outside a
// script run.
WZDBScriptEngineQt* run_of(QScriptContext* context)
{
    return dynamic_cast<WZDBScriptEngineQt*>(context->engine());
}

// Reads `count` arguments; false with an exception thrown in the engine
// when one is a text too long to read (WZScriptBounds::text_of).
bool read_args(QScriptContext* context, int count, unsigned numbers, Args& args)
{
    // The function's name is its data (WZDBScriptEngineQt).
    const QString name = context->callee().data().toString();
    for (int i = 0; i < count; ++i) {
        const QScriptValue value = context->argument(i);
        QString text;
        if (!WZScriptBounds::text_of(context, value, C_MaxArgumentLength, name, text))
            return false;
        args.text.push_back(text.toStdString());
        // Only where a number is asked for: reading a long text as a
        // number takes seconds (16 M characters: 4 s).
        args.number.push_back((numbers >> i) & 1u ? value.toInt32() : 0);
        args.flag.push_back(value.toBool());
    }
    return !context->engine()->hasUncaughtException();
}

QScriptValue value_of(QScriptContext* context, QScriptEngine* engine, const Reply& reply)
{
    switch (reply.kind) {
    case Reply::Kind::First:
        return context->argument(0);
    case Reply::Kind::Undefined:
        return QScriptValue();
    case Reply::Kind::Text:
        return QScriptValue(QString::fromStdString(reply.text));
    case Reply::Kind::Number:
        return QScriptValue(reply.number);
    case Reply::Kind::Ids: {
        QScriptValue array = engine->newArray(static_cast<uint>(reply.ids.size()));
        for (std::size_t i = 0; i < reply.ids.size(); ++i)
            array.setProperty(static_cast<quint32>(i), QScriptValue(reply.ids[i]));
        return array;
    }
    case Reply::Kind::Error:
        return context->throwError(QString::fromStdString(reply.text));
    case Reply::Kind::RangeError:
        return context->throwError(QScriptContext::RangeError, QString::fromStdString(reply.text));
    }
    return QScriptValue();
}

using Work = Reply (*)(const Caller* run, const Args& args);

// One host function in the worker: its arguments are read on the engine's
// thread (those whose bit is set in `numbers` also as numbers) and sent to
// the program, which does the work where the database and the windows are
// and answers with the reply, made into a value here.
template <Work work, int count, unsigned numbers = 0>
QScriptValue host(QScriptContext* context, QScriptEngine* engine)
{
    Args args;
    if (!read_args(context, count, numbers, args))
        return QScriptValue();
    // Outside a script run the function does what it does without one,
    // here.
    if (run_of(context) == nullptr)
        return value_of(context, engine, work(nullptr, args));
    WZScriptCall call;
    call.function = context->callee().data().toString().toStdString();
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        bytes += args.text[at].size();
        call.texts[at] = std::move(args.text[at]);
        call.numbers[at] = args.number[at];
        call.flags |= args.flag[at] ? 1 << i : 0;
    }
    if (bytes > C_MaxArgumentBytes)
        return context->throwError(QScriptContext::RangeError,
                                   QString("Arguments too long for %1: at most %2 bytes together.")
                                       .arg(context->callee().data().toString())
                                       .arg(C_MaxArgumentBytes));
    const WZScriptReply answer = WZScriptWorker::ask_program(std::move(call));
    Reply reply;
    reply.kind = static_cast<Reply::Kind>(answer.kind);
    reply.number = static_cast<int>(answer.number);
    reply.text = answer.text;
    for (std::size_t i = 0; i + 4 <= answer.ids.size(); i += 4) {
        int id = 0;
        std::memcpy(&id, answer.ids.data() + i, 4);
        reply.ids.push_back(id);
    }
    // A nested run stopped by the time limit, or a prompt cancelled, stops
    // this run as well.
    WZScriptWatch::check();
    return value_of(context, engine, reply);
}

// Runs a script found for the target as a nested run: its own error stays
// in it and nothing reaches the caller, except that a call nested too deep
// is refused with an error thrown into the calling script.
Reply run_nested(WZDBScript& script, WZDBObject& target)
{
    if (WZScriptWatch::script_depth() >= WZScriptWatch::C_MaxNesting)
        return fail(WZScriptWatch::C_NestingMessage);
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Script " + script.get_name(),
                                   [&] { return script.run(target, false); });
    return first_argument();
}

Reply run_found(WZDBObject& target, const std::string& name)
{
    WZDBScript* script = target.edit_script(name);
    if (script == nullptr)
        return fail("Could not find script " + name);
    return run_nested(*script, target);
}

// How a prompt of a run ended.
enum class Asked { Answered, Cancelled, Stopped };

// The sweep (WZScriptWatch::current_sweep) in which the user cancelled a
// prompt, 0 when none.
long long s_promptsCancelledIn = 0;

// Shows a prompt of the run with `show`, which returns whether the user
// answered; waiting for the user does not count against the run's time. A
// prompt cancelled (or one that nobody can answer, with no prompter) ends
// the whole run as cancelled, so that a script asking in a loop stops at
// the first Cancel; in a sweep (an opening, an import or a planning pass
// runs a trigger once per object) it ends the sweep's prompts too: each
// later one is not shown and ends its run as cancelled, so that a trigger
// asking once per object leaves no prompt to come after one Cancel. A
// prompt closed because its code was stopped is no answer of the user's:
// the stop ends the run (and the sweep) itself.
Asked ask_user(const std::function<bool(WZScriptPrompter&)>& show)
{
    const long long sweep = WZScriptWatch::current_sweep();
    const long stops = WZScriptPrompter::stops();
    WZScriptPrompter* prompter = WZScriptPrompter::installed();
    bool answered = false;
    if (prompter != nullptr && (sweep == 0 || sweep != s_promptsCancelledIn)) {
        const WZScriptWatch::Pause pause;
        answered = show(*prompter);
    }
    if (answered)
        return Asked::Answered;
    if (WZScriptPrompter::stopped_since(stops))
        return Asked::Stopped;
    if (sweep != 0)
        s_promptsCancelledIn = sweep;
    return Asked::Cancelled;
}

// The answer of a prompt, or the end of the run (see ask_user).
Reply answer_or_cancel(Asked asked, const std::string& answer)
{
    if (asked == Asked::Answered)
        return text_reply(answer);
    if (asked == Asked::Cancelled)
        WZScriptWatch::cancel();
    Reply reply;
    reply.kind = Reply::Kind::Undefined;
    return reply;
}

// A prompt shows what the document gives it (the script's name, the label,
// the text offered, the choices) cut, as wz_short_text shows a text: a
// label of millions of characters was laid out whole, the window frozen
// for 19 s and wider than the screen. The label in lines of
// C_PromptLineChars, a choice in one; an answer the user left as it was
// shown is the text the document gave.
const std::size_t C_PromptTitleChars = 100;
const std::size_t C_PromptLineChars = 80;
const std::size_t C_PromptLabelLines = 20;
// The choices one prompt offers at most: a list of a million took 11 s and
// 370 MB to show.
const std::size_t C_MaxChoices = 1000;

std::string shown_title(const Caller& run)
{
    return wz_short_text(run.get_name(), C_PromptTitleChars);
}

std::string shown_label(const std::string& label)
{
    return wz_short_lines(label, C_PromptLineChars, C_PromptLabelLines);
}

// The choice as the script gets it: the item given when the user took one
// as it was shown.
const std::string& given(const std::string& answer, const std::vector<std::string>& shown,
                         const std::vector<std::string>& items)
{
    const auto found = std::find(shown.begin(), shown.end(), answer);
    return found == shown.end() ? answer : items[static_cast<std::size_t>(found - shown.begin())];
}

Reply too_many_choices(const std::string& function)
{
    Reply reply = fail("Too many choices for " + function + ": at most " + std::to_string(C_MaxChoices) + ".");
    reply.kind = Reply::Kind::RangeError;
    return reply;
}

Reply choose(const Caller& run, const std::string& label, const std::vector<std::string>& items,
             const std::string& current, bool editable)
{
    int index = 0;
    const auto found = std::find(items.begin(), items.end(), current);
    if (found != items.end())
        index = static_cast<int>(found - items.begin());
    std::vector<std::string> shown;
    for (const std::string& item : items)
        shown.push_back(wz_short_text(item, C_PromptLineChars));
    std::string answer;
    const Asked asked = ask_user([&](WZScriptPrompter& prompter) {
        return prompter.prompt_choice(shown_title(run), shown_label(label), shown, index, editable, answer);
    });
    return answer_or_cancel(asked, given(answer, shown, items));
}

Reply host_get(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const WZVariable* variable = run->get_object()->get_var_by_tag(a.text[0], false);
    if (variable == nullptr)
        return fail("Unknown variable " + a.text[0]);
    return text_reply(variable->get_value());
}

Reply host_set(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const std::string& tag = a.text[0];
    WZDBObject& object = *run->get_object();
    if (object.get_var_by_tag(tag, false) == nullptr)
        return fail("Unknown variable " + tag);
    if (a.text[1].size() > WZVariable::C_MaxValueSize) {
        Reply reply = fail("Value too large for WZSet: at most " + std::to_string(WZVariable::C_MaxValueSize >> 20)
                           + " MB.");
        reply.kind = Reply::Kind::RangeError;
        return reply;
    }
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Setting " + tag, [&] {
        object.set_var_value(tag, a.text[1], false);
        return static_cast<int>(WZErrC_ok);
    });
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Updating the variables", [&] { return object.update_vars(); });
    return first_argument();
}

Reply host_set_spec(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    WZDBObject& object = *run->get_object();
    WZDatabase* db = object.get_database();
    if (db == nullptr)
        return fail("Could not locate the overall database.");
    const WZObjectSpec* base = db->get_child_base_spec(object);
    if (base == nullptr)
        return fail("Object does not have an object spec");
    const std::string& name = a.text[0];
    const std::vector<std::string> allowed = db->get_derived_specs(*base, false, false);
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
        return fail("Cannot set the spec to " + name + ".");
    if (const WZObjectSpec* spec = db->get_objectspec_by_name(name))
        WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Setting the spec " + name,
                                       [&] { return db->apply_objectspec_to_db(&object, spec->get_id(), true); });
    return first_argument();
}

Reply host_prompt_text(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const std::string shown = wz_short_text(a.text[1]);
    std::string answer;
    const Asked asked = ask_user([&](WZScriptPrompter& prompter) {
        return prompter.prompt_text(shown_title(*run), shown_label(a.text[0]), shown, answer);
    });
    return answer_or_cancel(asked, asked == Asked::Answered && answer == shown ? a.text[1] : answer);
}

// The non-empty parts of the text between its commas; false when there are
// more than C_MaxChoices (none is made then).
bool split_choices(const std::string& choices, std::vector<std::string>& items)
{
    std::size_t start = 0;
    while (start <= choices.size()) {
        const std::size_t comma = std::min(choices.find(',', start), choices.size());
        if (comma > start) {
            if (items.size() == C_MaxChoices) {
                items.clear();
                return false;
            }
            items.push_back(choices.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return true;
}

Reply host_prompt_choice(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    std::vector<std::string> items;
    if (!split_choices(a.text[1], items))
        return too_many_choices("WZPromptChoice");
    return choose(*run, a.text[0], items, a.text[2], a.flag[3]);
}

Reply host_prompt_db(const Caller* run, const Args& a)
{
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    if (db == nullptr)
        return first_argument();
    const std::string reference = "${" + a.text[1] + "} $<" + a.text[2] + ">";
    std::vector<std::string> values;
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Reading the values of " + reference,
                                   [&] { return db->get_ref_constraint_values(reference, values); });
    if (values.size() > C_MaxChoices)
        return too_many_choices("WZPromptDB");
    return choose(*run, a.text[0], values, a.text[3], a.flag[4]);
}

Reply host_gui_call(const Caller* run, const Args& a)
{
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    WZActionMgr* manager = db ? db->get_actionmgr() : nullptr;
    if (manager == nullptr)
        return first_argument();
    std::string p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = a.text[static_cast<std::size_t>(i) + 1] == "undefined" ? std::string()
                                                                      : a.text[static_cast<std::size_t>(i) + 1];
    const std::string& command = a.text[0];
    WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "The window command " + command, [&] {
        return manager->run_command(run->get_name(), WZId(-1, -1, -1), command, p[0], p[1], p[2], p[3]);
    });
    return first_argument();
}

Reply host_call_self(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    return run_found(*run->get_object(), a.text[0]);
}

Reply host_call_parent(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    WZDBObject* parent = run->get_object()->get_parent();
    if (parent == nullptr)
        return fail("Object does not have a parent.");
    return run_found(*parent, a.text[0]);
}

// Whether a loop of nested runs ends here: one was refused, or the time of
// the calling run is up.
bool ends_calls(const Reply& reply)
{
    return reply.kind != Reply::Kind::First || WZScriptWatch::expired();
}

Reply host_call_child(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const std::string& name = a.text[0];
    const std::string& tag = a.text[1];
    WZPtrArray<WZDBObject> children(false);
    run->get_object()->get_children_by_mtag(tag, children);
    if (a.number[2] < 1) {
        if (children.size() == 0)
            return fail("Could not find child " + tag);
        return run_found(*children[0], name);
    }
    for (int i = 0; i < children.size(); ++i) {
        if (WZDBScript* script = children[i]->edit_script(name)) {
            const Reply reply = run_nested(*script, *children[i]);
            if (ends_calls(reply))
                return reply;
        }
    }
    return first_argument();
}

Reply host_call_all(const Caller* run, const Args& a)
{
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    if (db == nullptr)
        return first_argument();
    const std::string& name = a.text[0];
    const bool all = a.number[1] >= 1;
    for (int i = 0; i < db->get_nobjects(); ++i) {
        WZDBObject* object = db->get_object_by_index(i);
        if (object == nullptr || dynamic_cast<WZObjectSpec*>(object) != nullptr)
            continue;
        if (WZDBScript* script = object->edit_script(name)) {
            const Reply reply = run_nested(*script, *object);
            if (ends_calls(reply) || !all)
                return reply;
        }
    }
    return first_argument();
}

Reply host_call_id(const Caller* run, const Args& a)
{
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    WZDBObject* object = db ? db->get_object_by_id(a.number[1]) : nullptr;
    WZDBScript* script = object ? object->edit_script(a.text[0]) : nullptr;
    if (script == nullptr)
        return first_argument();
    return run_nested(*script, *object);
}

// One native call that matches a wildcard against every value of the
// document. The program gathers the distinct values (looking at the run's
// time between objects, which a document of many may need), and the worker
// matches them (WZPatternRun), within the time the run has left: the
// pattern is compiled there only. A pattern past WZRegExp's bounds is a
// RangeError naming the bound; a search stopped by the run's time ends the
// run, as any call that used up its time; a worker that failed on it ends
// the run with the worker, and one that could not take it is an Error.
Reply host_search_db(const Caller* run, const Args& a)
{
    WZDatabase* db = run ? run->get_object()->get_database() : nullptr;
    Reply reply;
    reply.kind = Reply::Kind::Ids;
    if (db == nullptr)
        return reply;
    const std::string& specName = a.text[0];
    const std::string& tag = a.text[1];
    // Each object searched, with the values it is found by (indexes into
    // the distinct values, which the document's variables hold meanwhile).
    std::unordered_map<std::string_view, std::size_t> distinct;
    std::vector<std::string_view> texts;
    std::vector<std::pair<int, std::vector<std::size_t>>> searched;
    const auto add = [&](const WZVariable* variable, std::vector<std::size_t>& found) {
        if (variable == nullptr)
            return;
        const auto made = distinct.emplace(variable->get_value(), texts.size());
        if (made.second)
            texts.push_back(variable->get_value());
        found.push_back(made.first->second);
    };
    for (int i = 0; i < db->get_nobjects(); ++i) {
        if (WZScriptWatch::expired()) {
            WZScriptWatch::check();
            reply.kind = Reply::Kind::Undefined;
            return reply;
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
        std::vector<std::size_t> found;
        if (tag == "*") {
            for (int v = 0; v < object->get_nvars(false); ++v)
                add(object->get_var_by_index(v, false), found);
        } else {
            add(object->get_var_by_tag(tag, false), found);
        }
        if (!found.empty())
            searched.emplace_back(object->get_id(), std::move(found));
    }
    WZPatternRun::Pattern pattern;
    pattern.text = a.text[2];
    pattern.wildcard = true;
    const WZPatternRun::Verdict verdict = WZPatternRun::match(pattern, texts);
    if (verdict.status == WZPatternRun::Status::E_Refused) {
        reply.kind = Reply::Kind::RangeError;
        reply.text = "WZSearchDB refused its pattern: " + verdict.why;
        return reply;
    }
    if (verdict.status == WZPatternRun::Status::E_Stopped) {
        // The run's time was given up with it: the run stops.
        WZScriptWatch::check();
        reply.kind = Reply::Kind::Undefined;
        return reply;
    }
    if (verdict.status == WZPatternRun::Status::E_Failed) {
        // Heard only when the worker lives on (a pattern too long to hand
        // over); one that ended took the run with it.
        reply.kind = Reply::Kind::Error;
        reply.text = "WZSearchDB could not match its pattern: " + verdict.why;
        return reply;
    }
    for (const auto& [id, found] : searched)
        if (std::any_of(found.begin(), found.end(), [&](std::size_t k) { return verdict.matched[k] != 0; }))
            reply.ids.push_back(id);
    return reply;
}

Reply host_date_compare(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return number_reply(0);
    const WZDate x = WZDateUtils::read_date(a.text[0], nullptr, nullptr);
    const std::string& op = a.text[1];
    const WZDate y = WZDateUtils::read_date(a.text[2], nullptr, nullptr);
    bool holds = false;
    if (op == "==")
        holds = x == y;
    else if (op == "<")
        holds = x < y;
    else if (op == "<=")
        holds = x <= y;
    else if (op == ">")
        holds = x > y;
    else if (op == ">=")
        holds = x >= y;
    return number_reply(holds ? 1 : 0);
}

Reply host_date_eval(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const WZDate date = WZDateUtils::read_date(a.text[0], nullptr, nullptr);
    return text_reply(date.to_string(""));
}

// Only web pages and mail are opened: a script is content of the document,
// and a document from elsewhere must not open local files or hand other
// schemes to their handlers. A mail address keeps only its subject and body
// (other fields make mail programs attach local files); a web address
// without a host is refused, the first one too. One address per document
// session opens unasked (counted by the document, or per run for an object
// outside one); the user is asked about each further one, and after a No
// the run (or the sweep) opens none.
Reply host_open_url(const Caller* run, const Args& a)
{
    if (run == nullptr)
        return first_argument();
    const std::string& address = a.text[0];
    const QUrl url(QString::fromStdString(address), QUrl::TolerantMode);
    const std::string refused = WZUrlCheck::refusal(url, true);
    if (!refused.empty()) {
        wzlog(wzlocation(__FILE__, __LINE__), "Warning: a script asked to open \"%s\"; %s",
              shown_address(address).c_str(), refused.c_str());
        return first_argument();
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
        const std::string name = wz_short_text(run->get_name(), WZUrlCheck::C_QuestionLineChars);
        // An address whose host cannot be shown whole is not opened. The
        // question is the prompter's own: no stray key answers it Yes.
        const std::string question = WZUrlCheck::question(name, target, shown);
        WZScriptPrompter* prompter = WZScriptPrompter::installed();
        open = !question.empty() && prompter != nullptr && prompter->ask_address(name, question);
        // No: the run's further addresses are not opened, and not asked.
        if (!open)
            WZScriptWatch::refuse_addresses();
    }
    if (!open) {
        wzlog(wzlocation(__FILE__, __LINE__), "Warning: a script's further address \"%s\" was not opened.",
              shown.c_str());
        return first_argument();
    }
    QDesktopServices::openUrl(target);
    return first_argument();
}

} // namespace

namespace {
// What one argument of a host function may hold, in bytes. The program does
// a call's work on its GUI thread, and that work grows with the arguments
// (a date text of a million terms held it 7 s): a call with an argument
// past its bound is refused before any of it, with a RangeError naming the
// bound. An argument with no bound here is one its function only cuts for
// showing, or bounds itself (WZSet's value, the choices, a pattern).
struct Bound
{
    const char* what = nullptr;
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
};
// A name of the document (a variable, a spec, a script, a member tag) or an
// operator: none is this long.
const Bound C_Name{"Name", 64 * 1024};
// A date text: what the date parser reads.
const Bound C_DateText{"Date text", WZDateParser::C_MaxTextLength};
// An address: more than any browser takes.
const Bound C_Address{"Address", 1u << 20};
const Bound C_Any{};

// Each function: its name, what it does in the program, its native
// function in the worker, and the bounds of its arguments.
struct HostEntry
{
    const char* name;
    Work work;
    int count;
    QScriptEngine::FunctionSignature call;
    std::array<Bound, 5> bounds;
};

const std::vector<HostEntry>& host_table()
{
    static const std::vector<HostEntry> all = {
        {"WZGet", host_get, 1, host<host_get, 1>, {C_Name}},
        {"WZSet", host_set, 2, host<host_set, 2>, {C_Name, C_Any}},
        {"WZSetSpec", host_set_spec, 1, host<host_set_spec, 1>, {C_Name}},
        {"WZPromptText", host_prompt_text, 2, host<host_prompt_text, 2>, {}},
        {"WZPromptChoice", host_prompt_choice, 4, host<host_prompt_choice, 4>, {}},
        {"WZPromptDB", host_prompt_db, 5, host<host_prompt_db, 5>, {C_Any, C_Name, C_Name, C_Any, C_Any}},
        {"WZGuiCall", host_gui_call, 5, host<host_gui_call, 5>, {C_Name}},
        {"WZCallSelf", host_call_self, 1, host<host_call_self, 1>, {C_Name}},
        {"WZCallParent", host_call_parent, 1, host<host_call_parent, 1>, {C_Name}},
        {"WZCallChild", host_call_child, 3, host<host_call_child, 3, 1u << 2>, {C_Name, C_Name}},
        {"WZCallAll", host_call_all, 2, host<host_call_all, 2, 1u << 1>, {C_Name}},
        {"WZCallID", host_call_id, 2, host<host_call_id, 2, 1u << 1>, {C_Name}},
        {"WZSearchDB", host_search_db, 3, host<host_search_db, 3>, {C_Name, C_Name, C_Any}},
        {"WZDateCompare", host_date_compare, 3, host<host_date_compare, 3>, {C_DateText, C_Name, C_DateText}},
        {"WZDateEval", host_date_eval, 1, host<host_date_eval, 1>, {C_DateText}},
        {"WZOpenUrl", host_open_url, 1, host<host_open_url, 1>, {C_Address}},
    };
    return all;
}
} // namespace

const std::vector<WZDBScriptHost::Function>& WZDBScriptHost::functions()
{
    static const std::vector<Function> all = [] {
        std::vector<Function> functions;
        for (const HostEntry& entry : host_table())
            functions.push_back(Function{entry.name, entry.call});
        return functions;
    }();
    return all;
}

bool WZDBScriptHost::answer(WZDBObject& object, const std::string& script, const WZScriptCall& call,
                            WZScriptReply& reply)
{
    const std::vector<HostEntry>& table = host_table();
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const HostEntry& e) { return call.function == e.name; });
    if (entry == table.end())
        return false;
    Args args;
    for (int i = 0; i < entry->count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const Bound& bound = entry->bounds[at];
        if (call.texts[at].size() > bound.bytes) {
            reply = WZScriptReply();
            reply.kind = static_cast<long long>(Reply::Kind::RangeError);
            reply.text = std::string(bound.what) + " too long for " + entry->name + ": at most "
                         + std::to_string(bound.bytes) + " bytes.";
            return true;
        }
        args.text.push_back(call.texts[at]);
        args.number.push_back(static_cast<int>(call.numbers[at]));
        args.flag.push_back(((call.flags >> i) & 1) != 0);
    }
    const Caller caller{&object, script};
    Reply done = entry->work(&caller, args);
    reply = WZScriptReply();
    reply.kind = static_cast<long long>(done.kind);
    reply.number = done.number;
    reply.text = std::move(done.text);
    reply.ids.resize(4 * done.ids.size());
    if (!done.ids.empty())
        std::memcpy(&reply.ids[0], done.ids.data(), 4 * done.ids.size());
    return true;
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
