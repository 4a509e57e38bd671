/*
 * Holds one error code with its name and description as a plain value that can be copied, compared
 * and printed.
 */
#include "LibCore/error/wzerrcode.h"

WZErrCode::WZErrCode()
{
    set_defaults();
}

WZErrCode::WZErrCode(int code, const std::string& name, const std::string& description)
    : m_code(code)
    , m_name(name)
    , m_description(description)
{
}

WZErrCode::WZErrCode(const WZErrCode& other)
{
    set_defaults();
    *this = other;
}

WZErrCode::~WZErrCode() = default;

WZErrCode& WZErrCode::operator=(const WZErrCode& other)
{
    m_code = other.m_code;
    m_name = other.m_name;
    m_description = other.m_description;
    return *this;
}

bool WZErrCode::operator==(const WZErrCode& other) const
{
    return m_code == other.m_code && m_name == other.m_name && m_description == other.m_description;
}

void WZErrCode::set_defaults()
{
    // The default is -1 rather than 0, because 0 means success and an unset row must not pass for
    // it.
    m_code = -1;
    m_name.clear();
    m_description.clear();
}

void WZErrCode::print(FILE* stream, int indent) const
{
    if (stream == nullptr)
        return;
    // The cap bounds the padding at 400 blanks, however deep the caller's level is; a negative
    // level gives none.
    if (indent > 100)
        indent = 100;
    const std::string pad(indent > 0 ? static_cast<size_t>(indent) * 4 : 0, ' ');
    fprintf(stream, "%sWZErrCode Object:\n", pad.c_str());
    fprintf(stream, "%s code = %d\n", pad.c_str(), m_code);
    fprintf(stream, "%s name = %s\n", pad.c_str(), m_name.c_str());
    fprintf(stream, "%s description = %s\n", pad.c_str(), m_description.c_str());
}
