#include "LibDatabase/db/wzdbscriptengineqt.h"

#include "LibDatabase/db/wzdbscripthost.h"

WZDBScriptEngineQt::WZDBScriptEngineQt(WZDBObject* object, const std::string& name)
    : QScriptEngine()
    , m_object(object)
    , m_name(name)
{
    QScriptValue global = globalObject();
    for (const WZDBScriptHost::Function& function : WZDBScriptHost::functions())
        global.setProperty(QString::fromLatin1(function.name), newFunction(function.call, 0));
}

WZDBScriptEngineQt::~WZDBScriptEngineQt() = default;
