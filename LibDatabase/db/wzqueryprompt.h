#pragma once

#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// One value a query asks for before it runs: every "$<" title ">" marker of
// the query text is replaced by the value. The supplied flag (not stored)
// tells that a value came from outside since the flag was last taken.
class WZQueryPrompt : public WZObject
{
public:
    WZQueryPrompt(const std::string& title = std::string(), const std::string& value = std::string());
    WZQueryPrompt(const WZQueryPrompt& other);
    ~WZQueryPrompt() override;
    WZQueryPrompt& operator=(const WZQueryPrompt& other);
    bool operator==(const WZQueryPrompt& other) const;
    bool operator!=(const WZQueryPrompt& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;

    const std::string& get_title() const { return m_title; }
    const std::string& get_value() const { return m_value; }
    // Leaves the supplied flag alone.
    void set_value(const std::string& value) { m_value = value; }
    // Sets the value and the supplied flag.
    void supply_value(const std::string& value);
    // The supplied flag, cleared.
    bool pop_supplied();

private:
    std::string m_title;
    std::string m_value;
    bool m_supplied;
};

std::ostream& operator<<(std::ostream& os, const WZQueryPrompt& prompt);
