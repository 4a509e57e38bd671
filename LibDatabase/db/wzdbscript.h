#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

class WZDBObject;

// A named script of a database object or specification, in the script
// language of Qt Script, with an optional keyboard shortcut and the line
// and text of the last uncaught exception (run-time state: copied, compared
// by nobody, not stored). A run builds a fresh engine that knows the object
// and offers exactly the sixteen host functions.
class WZDBScript : public WZObject
{
public:
    WZDBScript(const std::string& name = std::string(), const std::string& script = std::string(),
               const std::string& shortcut = std::string());
    WZDBScript(const WZDBScript& other);
    ~WZDBScript() override;
    WZDBScript& operator=(const WZDBScript& other);
    bool operator==(const WZDBScript& other) const;
    bool operator!=(const WZDBScript& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const std::string& get_script() const { return m_script; }
    void set_script(const std::string& script) { m_script = script; }
    const std::string& get_shortcut() const { return m_shortcut; }
    void set_shortcut(const std::string& shortcut) { m_shortcut = shortcut; }
    int get_error_line() const { return m_errorLine; }
    const std::string& get_error_text() const { return m_errorText; }
    void clear_error();

    // Runs the script on the object; with record, what it changed becomes
    // one undoable operation "Run Script " + name. WZErrC_okCancel when it
    // ended with an uncaught exception at a known line, else WZErrC_ok.
    int run(WZDBObject& object, bool record);

    // Engines built by runs so far (for tests and benchmarks).
    static long engines_built();

private:
    std::string m_name;
    std::string m_script;
    std::string m_shortcut;
    int m_errorLine;
    std::string m_errorText;
};

std::ostream& operator<<(std::ostream& os, const WZDBScript& script);
