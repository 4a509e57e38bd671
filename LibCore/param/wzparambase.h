#pragma once

#include "LibCore/ptrarray/wzptrarray.h"

#include <memory>
#include <ostream>
#include <string>

// A named parameter of the command line or of a configuration file: a
// description, an ordered list of text values with the source of the latest
// one, three flags (several values, mandatory, hidden) and up to three bound
// program variables that receive the values in assign_values(). A value may be
// a tag entry: a tag, "=" and a value. Copies keep the bound variables, so
// every copy of a parameter assigns to the same program variables.
class WZParamBase
{
public:
    static const std::string C_System;
    static const std::string C_EmptyString;
    static const char C_TagValueSeparator;
    static const int C_NameSpacing;

    WZParamBase();
    WZParamBase(const std::string& name, const std::string& description, bool multiple, bool mandatory);
    WZParamBase(const WZParamBase& other);
    virtual ~WZParamBase();

    virtual std::ostream& dump(std::ostream& os, int indent) const;
    virtual int validate();

    WZParamBase& operator=(const WZParamBase& other);
    bool operator==(const WZParamBase& other) const;
    bool operator!=(const WZParamBase& other) const { return !(*this == other); }
    void set_defaults(bool bases);

    const std::string& get_name() const;
    const std::string& get_description() const;
    const std::string& get_latest_source() const;
    int get_nvalues() const;
    const std::string& get_value(int index) const;
    bool allow_multiple() const;
    bool is_mandatory() const;
    bool get_hidden() const;
    void set_hidden(bool hidden);

    void set_value(const std::string& value, const std::string& source);
    void clear_values();
    int set_tag_value(const std::string& tag, const std::string& value);
    std::string get_tag_value(const std::string& tag) const;

    void assign_values() const;
    void set_environment_variable(const std::string& variable);
    int write_values(std::ostream& os) const;

    static long get_update_count();
    void mark_update();
    bool modified_since(long stamp) const;

    // True for the keys of secret settings (the cloud tokens), whose values
    // are never shown in a dump or a message.
    static bool is_secret_tag(const std::string& tag);
    // The value as a dump may show it: a tag entry of a secret key keeps its
    // tag and has its value masked.
    static std::string displayable_value(const std::string& value);

protected:
    void set_name(const std::string& name);
    void set_description(const std::string& description);
    void set_multiple(bool multiple);
    void set_mandatory(bool mandatory);

    std::string* m_stringTarget;
    WZPtrArray<std::string>* m_listTarget;
    bool* m_flagTarget;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    long m_updateStamp;

    static long m_updateCounter;
};

std::ostream& operator<<(std::ostream& os, const WZParamBase& param);

// Splits a tag entry at its first "=": tag before it, value after it up to the
// first newline or the end. Without "=" the tag is empty and the value is the
// whole text.
void split_tag_value(const std::string& text, std::string& tag, std::string& value);
