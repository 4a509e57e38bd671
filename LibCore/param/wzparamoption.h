#pragma once

#include "LibCore/param/wzparambase.h"

// A command-line switch: "-" before a one-character name, "--" before a
// longer one, with an optional equivalent name and a flag saying whether it
// takes a value (always the following argument).
class WZParamOption : public WZParamBase
{
public:
    WZParamOption();
    WZParamOption(const std::string& name, const std::string& description, bool multiple, bool takes_value,
                  bool mandatory, const std::string& equivalent);
    WZParamOption(const std::string& name, const std::string& description, std::string& target, bool mandatory,
                  const std::string& equivalent);
    WZParamOption(const std::string& name, const std::string& description, WZPtrArray<std::string>& target,
                  bool mandatory, const std::string& equivalent);
    WZParamOption(const std::string& name, const std::string& description, bool& target, const std::string& equivalent);
    WZParamOption(const WZParamOption& other);
    ~WZParamOption() override;

    std::ostream& dump(std::ostream& os, int indent) const override;
    int validate() override;

    WZParamOption& operator=(const WZParamOption& other);
    bool operator==(const WZParamOption& other) const;
    bool operator!=(const WZParamOption& other) const { return !(*this == other); }
    void set_defaults(bool base);

    bool requires_value() const { return m_setOptionValue; }
    void set_equivalent(const std::string& equivalent) { m_equivalent = equivalent; }
    const std::string& get_equivalent() const { return m_equivalent; }

    std::string get_switch(bool trailing_space) const;
    bool match_cmdline(const std::string& argument) const;
    static std::string extract_option(const std::string& argument);
    std::string get_formatted_details(const std::string& prefix, int width, const std::string& separator) const;

    // "-" and a one-character name, "--" and a longer one; empty for no name.
    static std::string switch_text(const std::string& name);
    // A usage row: prefix, padding so that the name ends at column width,
    // the name, the separator and the description.
    static std::string format_row(const std::string& prefix, int width, const std::string& name,
                                  const std::string& separator, const std::string& description);

protected:
    void set_takes_value(bool takes_value) { m_setOptionValue = takes_value; }

private:
    bool m_setOptionValue;
    std::string m_equivalent;
};
