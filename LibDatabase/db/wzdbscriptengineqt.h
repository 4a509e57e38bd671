#pragma once

#include <QtScript/QScriptEngine>

#include <string>

class WZDBObject;

// The engine of one script run: knows the object the script runs on and
// the script's name, and offers the sixteen host functions as its only
// additions to the standard built-in objects.
class WZDBScriptEngineQt : public QScriptEngine
{
public:
    WZDBScriptEngineQt(WZDBObject* object, const std::string& name);
    ~WZDBScriptEngineQt() override;

    WZDBObject* get_object() const { return m_object; }
    const std::string& get_name() const { return m_name; }

private:
    WZDBObject* m_object;
    std::string m_name;
};
