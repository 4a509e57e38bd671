#include "LibDatabase/db/wzdbscript.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDatabase/db/wzdbscriptengineqt.h"
#include "LibDatabase/db/wzdbscripthost.h"
#include "LibDatabase/db/wzscriptbounds.h"
#include "LibDatabase/db/wzscriptthread.h"
#include "LibDatabase/db/wzscriptwatch.h"
#include "LibObject/object/wzobjectcreate.h"

static WZObjectPreReg s_preRegWZDBScript("WZDBScript", &WZDBScript::create_wzobject);

namespace {
long s_enginesBuilt = 0;

// A text of the value that runs no script code: a data property read
// along the prototype chain, empty when it is an accessor or no string.
QString plain_text_property(const QScriptValue& value, const QString& name)
{
    for (QScriptValue object = value; object.isObject(); object = object.prototype()) {
        if (object.propertyFlags(name, QScriptValue::ResolveLocal)
            & (QScriptValue::PropertyGetter | QScriptValue::PropertySetter))
            return QString();
        const QScriptValue found = object.property(name, QScriptValue::ResolveLocal);
        if (found.isValid())
            return found.isString() && WZScriptBounds::fits(*value.engine(), found, WZScriptBounds::C_MaxTextLength)
                       ? found.toString()
                       : QString();
    }
    return QString();
}

// The text of a thrown value, taken without running script code: the
// conversion of an object would run its own toString (or getters), after
// the evaluation has ended, where no time limit holds. Strings and other
// plain values are their text; an error object its name and message when
// both are plain data; any other object a fixed text naming its kind.
std::string thrown_text(QScriptEngine& engine, const QScriptValue& value)
{
    // Its first characters would do, but taking them reads all of them.
    if (!WZScriptBounds::fits(engine, value, WZScriptBounds::C_MaxTextLength))
        return "Uncaught exception: a thrown text of more than " + std::to_string(WZScriptBounds::C_MaxTextLength)
               + " characters";
    if (!value.isObject())
        return value.toString().toStdString();
    if (value.isError()) {
        QString name = plain_text_property(value, QStringLiteral("name"));
        if (name.isEmpty())
            name = QStringLiteral("Error");
        const QString message = plain_text_property(value, QStringLiteral("message"));
        return (message.isEmpty() ? name : name + QStringLiteral(": ") + message).toStdString();
    }
    const char* kind = value.isFunction() ? "function"
                       : value.isArray()  ? "array"
                       : value.isDate()   ? "date"
                       : value.isRegExp() ? "regular expression"
                                          : "object";
    return std::string("Uncaught exception: a thrown ") + kind;
}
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
        m_errorText = "Error: " + refusal;
        return WZErrC_okCancel;
    }
    if (WZScriptWatch::script_depth() >= WZScriptWatch::C_MaxNesting) {
        m_errorText = "Error: " + WZScriptWatch::C_NestingMessage;
        return WZErrC_okCancel;
    }
    const std::string script = m_script;
    bool stopped = false;
    // On a thread of its own (WZScriptThread), from the engine's set-up to
    // its end.
    const bool ran = WZScriptThread::run([&] {
        // Building and equipping the engine counts as the run's time.
        const long long started = WZScriptWatch::now();
        WZDBScriptEngineQt engine(&object, m_name);
        ++s_enginesBuilt;
        const WZScriptWatch::Run watch(engine, false, script, started);
        WZScriptBounds::evaluate(engine, QString::fromStdString(script), 1);
        // A run that overran its time in a single step of the engine ends
        // as stopped, not as done.
        WZScriptWatch::check();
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
        } else if (watch.stopped()) {
            stopped = true;
            m_errorLine = watch.stopped_line();
            m_errorText = "Error: " + WZScriptWatch::C_StoppedMessage;
            WZScriptWatch::mark_stopped(script, true);
        } else if (engine.hasUncaughtException()) {
            m_errorLine = engine.uncaughtExceptionLineNumber();
            if (m_errorLine <= 0 && watch.uncaught_line() > 0)
                m_errorLine = watch.uncaught_line();
            // Shown in the notification list and the editors: a thrown text
            // of millions of characters would be laid out whole. Kept as
            // thrown otherwise; what shows it replaces its controls.
            m_errorText = wz_cut_text(thrown_text(engine, engine.uncaughtException()));
        }
    });
    if (!ran) {
        m_errorText = "Error: " + WZScriptWatch::C_NoThreadMessage;
        return WZErrC_okCancel;
    }
    if (db && db->is_loaded() && record)
        WZDBScriptHost::log_failure_of(__FILE__, __LINE__, "Recording the run of " + m_name,
                                       [&] { return db->complete_operation("Run Script " + m_name); });
    return stopped || m_errorLine >= 0 ? WZErrC_okCancel : WZErrC_ok;
}
