#include "LibObject/object/wzserialisationentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibObject/object/wzobject.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

int write_failed(const char* file, int line)
{
    return wzerror(WZErrC_FileWrite, wzlocation(file, line), "Write operation failed.");
}

// Writes text and a LF.
void put_line(std::ostream& out, const std::string& text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.put('\n');
}

} // namespace

WZSerialisationEntry::WZSerialisationEntry()
    : m_entryType(E_RawData)
{
}

WZSerialisationEntry::WZSerialisationEntry(const WZSerialisationEntry& other)
    : m_entryType(other.m_entryType), m_tag(other.m_tag), m_value(other.m_value)
{
}

WZSerialisationEntry::~WZSerialisationEntry() = default;

WZSerialisationEntry& WZSerialisationEntry::operator=(const WZSerialisationEntry& other)
{
    if (this != &other) {
        m_entryType = other.m_entryType;
        m_tag = other.m_tag;
        m_value = other.m_value;
    }
    return *this;
}

bool WZSerialisationEntry::operator==(const WZSerialisationEntry& other) const
{
    return m_entryType == other.m_entryType && m_tag == other.m_tag && m_value == other.m_value;
}

void WZSerialisationEntry::set_defaults(bool)
{
    m_entryType = E_RawData;
    m_tag.clear();
    m_value.clear();
}

bool WZSerialisationEntry::read_line(std::istream& in, std::string& line)
{
    if (!in.good())
        return false;
    if (!std::getline(in, line))
        return false;
    const size_t nul = line.find('\0');
    if (nul != std::string::npos)
        line.resize(nul);
    if (line.find('\r') != std::string::npos)
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return true;
}

bool WZSerialisationEntry::read_block_lines(std::istream& in, std::string& line,
                                            const std::function<void(const std::string&)>& take)
{
    int opened = 0;
    int balance = 0;
    while (read_line(in, line)) {
        take(line);
        if (!line.empty()) {
            if (line[0] == C_ClassStart) {
                ++opened;
                ++balance;
            } else if (line[0] == C_ClassEnd) {
                --balance;
            }
        }
        if (opened >= 1 && balance == 0)
            return true;
    }
    return false;
}

int WZSerialisationEntry::read_entry(std::istream& in)
{
    std::string line;
    return read_entry(in, line);
}

int WZSerialisationEntry::read_entry(std::istream& in, std::string& line)
{
    if (!read_line(in, line))
        return WZErrC_okEndOfRecord;

    if (line.empty()) {
        m_entryType = E_RawData;
        m_value.clear();
        return WZErrC_ok;
    }

    const char first = line[0];
    if (first == C_MarkTagValue && line.size() >= 2) {
        m_entryType = E_TaggedField;
        const std::string text = wz_stream_in(line);
        const size_t stop = text.find(C_MarkTagValue, 1);
        if (stop == std::string::npos) {
            m_tag.assign(text, 1, std::string::npos);
        } else {
            m_tag.assign(text, 1, stop - 1);
            m_value.assign(text, stop + 1, std::string::npos);
        }
        return WZErrC_ok;
    }

    if (first == C_MarkIncludedClass && line.size() >= 2) {
        m_entryType = E_TaggedClass;
        m_tag.assign(line, 1, std::string::npos);
        if (read_block_lines(in, line, [this](const std::string& text) {
                m_value += text;
                m_value += '\n';
            }))
            return WZErrC_ok;
        return wzerror(WZErrC_FileTooShort, wzlocation(__FILE__, __LINE__),
                       "Could not find the end of the class marker.");
    }

    if (first == C_ClassEnd)
        return WZErrC_okEndOfRecord;

    m_entryType = E_RawData;
    if (first == C_Escape)
        m_value = wz_stream_in(line.substr(1));
    else
        m_value = wz_stream_in(line);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_tagged_field(const std::string& tag, const std::string& value, std::ostream& out)
{
    std::string line;
    line.reserve(tag.size() + value.size() + 2);
    line += C_MarkTagValue;
    line += tag;
    line += C_MarkTagValue;
    line += value;
    put_line(out, wz_stream_out(line));
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_tagged_field(const std::string& tag, std::ostream& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string value = wz_sprintf(format, args);
    va_end(args);
    return write_tagged_field(tag, value, out);
}

int WZSerialisationEntry::write_tagged_class(const std::string& tag, const WZObject& object, std::ostream& out,
                                             int flags)
{
    out.put(C_MarkIncludedClass);
    put_line(out, wz_stream_out(tag));
    const int result = object.write_class(out, flags);
    if (iswzwarn(result))
        return wzsysinfo_append(wzlocation(__FILE__, __LINE__), nullptr);
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_raw_data(const std::string& text, std::ostream& out)
{
    const std::string escaped = wz_stream_out(text);
    if (!escaped.empty()) {
        const char first = escaped[0];
        if (first == C_ClassStart || first == C_ClassEnd || first == C_MarkTagValue
            || first == C_MarkIncludedClass || first == C_Escape)
            out.put(C_Escape);
    }
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    put_line(out, escaped);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_entry(std::ostream& out) const
{
    int result = WZErrC_ok;
    switch (m_entryType) {
    case E_TaggedField:
        result = write_tagged_field(m_tag, m_value, out);
        break;
    case E_TaggedClass:
        out.put(C_MarkIncludedClass);
        put_line(out, wz_stream_out(m_tag));
        out.write(m_value.data(), static_cast<std::streamsize>(m_value.size()));
        break;
    case E_RawData:
        result = write_raw_data(m_value, out);
        break;
    }
    if (iswzwarn(result))
        return wzsysinfo_append(wzlocation(__FILE__, __LINE__), nullptr);
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    return WZErrC_ok;
}

void WZSerialisationEntry::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZSerialisationEntry", out, indent);
    dump.add_entry("m_entryType", std::to_string(static_cast<int>(m_entryType)));
    dump.add_entry("m_tag", m_tag);
    dump.add_entry("m_value", m_value);
}

std::ostream& operator<<(std::ostream& out, const WZSerialisationEntry& entry)
{
    entry.dump(out, 0);
    return out;
}
