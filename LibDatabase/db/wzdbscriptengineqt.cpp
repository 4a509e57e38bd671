/*
 * Puts each entry of the host function table on the new engine's global object, where scripts find
 * it by name.
 */
#include "LibDatabase/db/wzdbscriptengineqt.h"

#include "LibDatabase/db/wzdbscripthost.h"

WZDBScriptEngineQt::WZDBScriptEngineQt(WZDBObject* object, const std::string& name)
    : QScriptEngine()
    , m_object(object)
    , m_name(name)
{
    QScriptValue global = globalObject();
    for (const WZDBScriptHost::Function& function : WZDBScriptHost::functions()) {
        // Its name goes with it, for the messages of its refusals.
        QScriptValue host = newFunction(function.call, 0);
        // Also sent as the call's function name, by which WZDBScriptHost::answer finds the work:
        // without it no call would match.
        host.setData(QString::fromLatin1(function.name));
        global.setProperty(QString::fromLatin1(function.name), host);
    }
}

WZDBScriptEngineQt::~WZDBScriptEngineQt() = default;
