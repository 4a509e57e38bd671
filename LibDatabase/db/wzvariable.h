#pragma once

#include "LibDatabase/db/wzdbscriptcache.h"
#include "LibDatabase/db/wzvarspec.h"

#include <iosfwd>
#include <cstddef>
#include <string>

// One variable of a database object: its definition (usually linked to the
// specification's), the current value text, whether that text is current
// (cached) and whether it counts as supplied and final (initialised), and
// the results of the expressions met while the value was worked out.
class WZVariable : public WZVarSpec
{
public:
    // The largest value in bytes that a value is worked out to or set to by
    // a script: larger ones would make documents, and their copies, of any
    // size.
    static const std::size_t C_MaxValueSize = 4u << 20;

    WZVariable(const std::string& tag = std::string(), const std::string& value = std::string(),
               bool isinitialised = false);
    WZVariable(const WZVariable& other);
    ~WZVariable() override;
    WZVariable& operator=(const WZVariable& other);
    bool operator==(const WZVariable& other) const;
    bool operator!=(const WZVariable& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    void set_value(const std::string& value, bool isinitialised);
    const std::string& get_value() const { return m_value; }
    bool isinitialised() const { return m_isInitialised; }
    bool iscached() const { return m_isCached; }
    // Derived or not initialised: the value restarts from the spec text.
    void clone_spec();
    // A prompt that is not derived becomes initialised.
    bool mark_initialised();
    // Derived or system value: the value is emptied and worked out anew.
    void clear_cache();
    WZDBScriptCache& get_script_cache() { return m_scriptCache; }

private:
    WZDBScriptCache m_scriptCache;
    std::string m_value;
    bool m_isCached;
    bool m_isInitialised;
};

std::ostream& operator<<(std::ostream& os, const WZVariable& variable);
