#include "LibDatabase/db/wzdbscript.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzscriptwatch.h"
#include "LibObject/object/wzobjectcreate.h"

static WZObjectPreReg s_preRegWZDBScript("WZDBScript", &WZDBScript::create_wzobject);

namespace {
long s_enginesBuilt = 0;
}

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
    if (WZScriptWatch::is_stopped(m_script, true)) {
        m_errorText = "Error: " + WZScriptWatch::C_StoppedMessage;
        return WZErrC_okCancel;
    }
    if (WZScriptWatch::script_depth() >= WZScriptWatch::C_MaxNesting) {
        m_errorText = "Error: " + WZScriptWatch::C_NestingMessage;
        return WZErrC_okCancel;
    }
    const std::string script = m_script;
    bool stopped = false;
    {
        WZDBScriptEngineQt engine(&object, m_name);
        ++s_enginesBuilt;
        const WZScriptWatch::Run watch(engine, false);
        const QScriptValue value = engine.evaluate(QString::fromStdString(script), QString(), 1);
        if (watch.stopped()) {
            stopped = true;
            m_errorLine = watch.stopped_line();
            m_errorText = "Error: " + WZScriptWatch::C_StoppedMessage;
            WZScriptWatch::mark_stopped(script, true);
        } else if (engine.hasUncaughtException()) {
            m_errorLine = engine.uncaughtExceptionLineNumber();
            m_errorText = value.toString().toStdString();
        }
    }
    if (db && db->is_loaded() && record)
        WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Recording the run of " + m_name,
                                       [&] { return db->complete_operation("Run Script " + m_name); });
    return stopped || m_errorLine >= 0 ? WZErrC_okCancel : WZErrC_ok;
}
