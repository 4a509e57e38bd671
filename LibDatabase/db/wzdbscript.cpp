#include "LibDatabase/db/wzdbscript.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDatabase/worker/wzscriptwire.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibObject/object/wzobjectcreate.h"

static WZObjectPreReg s_preRegWZDBScript("WZDBScript", &WZDBScript::create_wzobject);

namespace {
long s_enginesBuilt = 0;
} // namespace

WZDBScript::WZDBScript(const std::string& name, const std::string& script, const std::string& shortcut)
{
    set_defaults(false);
    m_name = name;
    m_script = script;
    m_shortcut = shortcut;
}

WZDBScript::WZDBScript(const WZDBScript& other)
    : WZObject(other)
{
    set_defaults(false);
    *this = other;
}

WZDBScript::~WZDBScript() = default;

WZDBScript& WZDBScript::operator=(const WZDBScript& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_name = other.m_name;
    m_script = other.m_script;
    m_shortcut = other.m_shortcut;
    m_errorLine = other.m_errorLine;
    m_errorText = other.m_errorText;
    return *this;
}

bool WZDBScript::operator==(const WZDBScript& other) const
{
    return m_name == other.m_name && m_script == other.m_script && m_shortcut == other.m_shortcut;
}

void WZDBScript::set_defaults(bool)
{
    m_name.clear();
    m_script.clear();
    m_shortcut.clear();
    m_errorLine = -1;
    m_errorText.clear();
    register_wzobject();
}

int WZDBScript::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<WZDBScript>(out, source, "WZDBScript");
}

void WZDBScript::register_wzobject()
{
    register_objectname("WZDBScript", &WZDBScript::create_wzobject);
}

void WZDBScript::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBScript", os, indent);
    d.add_entry("m_name", m_name);
    d.add_entry("m_script", m_script);
    d.add_entry("m_shortcut", m_shortcut);
    d.add_entry("m_errorLine", std::to_string(m_errorLine));
    d.add_entry("m_errorText", m_errorText);
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), d.get_indent() + 1);
}

std::ostream& operator<<(std::ostream& os, const WZDBScript& script)
{
    script.dump(os, 0);
    return os;
}

int WZDBScript::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "name", m_name, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "script", m_script, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "shortcut", m_shortcut, false));
    WZ_RETURN_ON_WARN(WZObject::serialise(in, out, "WZObject", flags));
    return WZErrC_ok;
}

void WZDBScript::clear_error()
{
    m_errorLine = -1;
    m_errorText.clear();
}

long WZDBScript::engines_built()
{
    return s_enginesBuilt;
}

int WZDBScript::run(WZDBObject& object, bool record)
{
    clear_error();
    WZDatabase* db = object.get_database();
    // Scratch copies of a document (verification, import, templates) run
    // no script: their code would run unasked and could prompt.
    if (db && db->is_scratch())
        return WZErrC_ok;
    const std::string refusal = WZScriptWatch::check_start(m_script, true);
    if (!refusal.empty()) {
        // The user's stop of the sweep is told as what it left, not as a
        // cut of the sweep's time.
        if (refusal == WZScriptWatch::C_SweepUserStopMessage)
            WZScriptWatch::note_script_left(m_name, refusal);
        else if (!WZScriptWatch::is_stopped(m_script, true))
            WZScriptWatch::note_cut("the script " + m_name);
        m_errorText = "Error: " + refusal;
        return WZErrC_okCancel;
    }
    if (WZScriptWatch::script_depth() >= WZScriptWatch::C_MaxNesting) {
        m_errorText = "Error: " + WZScriptWatch::C_NestingMessage;
        return WZErrC_okCancel;
    }
    const std::string script = m_script;
    bool stopped = false;
    {
        // The run's time starts here: handing it to the worker (and
        // starting one) counts.
        WZScriptWatch::Run watch(nullptr, false, script, WZScriptWatch::now());
        ++s_enginesBuilt;
        const WZScriptWorker::Outcome outcome = WZScriptWorker::evaluate(
            WZScriptWorker::E_Script, script, m_name, db ? db->code_owner() : 0,
            [&](const WZScriptCall& call, WZScriptReply& reply) {
                return WZDBScriptHost::answer(object, m_name, call, reply);
            });
        if (outcome.status == WZScriptWorker::Outcome::E_Stopped
            || outcome.status == WZScriptWorker::Outcome::E_Cancelled)
            watch.set_stopped(outcome.line);
        if (watch.cancelled()) {
            stopped = true;
            m_errorLine = watch.stopped_line();
            m_errorText = "Error: " + WZScriptWatch::C_CancelledMessage;
        } else if (watch.stopped_by_sweep()) {
            // Stopped by the time of the scripts run with it, not by its own:
            // it runs again in the next sweep.
            stopped = true;
            m_errorLine = watch.stopped_line();
            m_errorText = "Error: " + WZScriptWatch::C_SweepStoppedMessage;
            WZScriptWatch::note_cut("the script " + m_name);
        } else if (watch.stopped()) {
            stopped = true;
            m_errorLine = watch.stopped_line();
            m_errorText = "Error: " + WZScriptWatch::C_StoppedMessage;
            WZScriptWatch::mark_stopped(script, true, WZScriptWatch::C_StoppedMessage);
        } else if (outcome.status == WZScriptWorker::Outcome::E_Ended
                   || outcome.status == WZScriptWorker::Outcome::E_Refused) {
            // The worker failed on it (a crash, its memory, a malformed
            // message), which is remembered with its reason; or the user
            // stopped it, it was killed from outside, no worker could be
            // started, another run is under way or it is too long to hand
            // over, none of which is its doing: it runs again next time.
            stopped = true;
            m_errorText = "Error: " + outcome.text;
            if (outcome.byCode)
                WZScriptWatch::mark_stopped(script, true, outcome.text);
            else
                watch.set_not_its_doing();
            if (outcome.text == WZScriptWorker::C_UserStopMessage)
                WZScriptWatch::note_script_left(m_name, outcome.text);
        } else if (outcome.status == WZScriptWorker::Outcome::E_Thrown) {
            m_errorLine = outcome.line;
            m_errorText = outcome.text;
        }
    }
    if (db && db->is_loaded() && record)
        WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Recording the run of " + m_name,
                                       [&] { return db->complete_operation("Run Script " + m_name); });
    return stopped || m_errorLine >= 0 ? WZErrC_okCancel : WZErrC_ok;
}
