#pragma once

#include <cstdio>
#include <string>

// One row of the error registry's code table.
class WZErrCode
{
public:
    WZErrCode();
    WZErrCode(int code, const std::string& name, const std::string& description);
    WZErrCode(const WZErrCode& other);
    virtual ~WZErrCode();
    WZErrCode& operator=(const WZErrCode& other);
    bool operator==(const WZErrCode& other) const;

    void set_defaults();

    int get_code() const { return m_code; }
    const std::string& get_name() const { return m_name; }
    const std::string& get_description() const { return m_description; }

    // Four lines on a stdio stream, each indented 4 blanks per level
    // (the level capped at 100).
    virtual void print(FILE* stream, int indent) const;

private:
    int m_code;
    std::string m_name;
    std::string m_description;
};
