#include "LibObject/object/wzserialisationentry.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibObject/object/wzlinereader.h"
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
    WZSerialisationEntry::put_text(out, text.data(), text.size());
    out.put('\n');
}

// The first NUL or CR of a line (what reading a line removes); line ends
// with the NUL that std::string keeps after its text.
size_t find_nul_or_cr(const std::string& line)
{
    const size_t nul = std::strlen(line.c_str());
    const void* cr = std::memchr(line.data(), '\r', nul);
    return cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - line.data()) : nul;
}

// Bytes that escaping changes: backslash, LF, CR and NUL (a constant
// table, so it is ready before any static initialiser writes text).
struct EscapeTable
{
    bool special[256];
};

constexpr EscapeTable make_escape_table()
{
    EscapeTable table{};
    table.special[static_cast<unsigned char>('\\')] = true;
    table.special[static_cast<unsigned char>('\n')] = true;
    table.special[static_cast<unsigned char>('\r')] = true;
    table.special[0] = true;
    return table;
}

constexpr EscapeTable C_Escaped = make_escape_table();

// The longest field line write_field makes on the stack.
constexpr size_t C_FieldLine = 512;

// Copies text escaped as append_escaped escapes it (backslash and LF
// doubled, CR and NUL dropped); out has room for twice the size. Returns
// the end.
char* put_escaped(char* out, const char* text, size_t size)
{
    for (const char* end = text + size; text < end; ++text) {
        const char c = *text;
        if (!C_Escaped.special[static_cast<unsigned char>(c)]) {
            *out++ = c;
        } else if (c == '\\') {
            *out++ = '\\';
            *out++ = '\\';
        } else if (c == '\n') {
            *out++ = '\\';
            *out++ = 'n';
        }
    }
    return out;
}

// The length of the NUL-ended key when escaping leaves it as it is, npos
// when it would not: one pass that both measures it and looks at its bytes.
size_t plain_key_size(const char* key)
{
    for (const char* k = key;; ++k) {
        const char c = *k;
        if (c == '\0')
            return static_cast<size_t>(k - key);
        if (C_Escaped.special[static_cast<unsigned char>(c)])
            return std::string::npos;
    }
}

// Whether escaping leaves the text as it is.
bool is_plain(const std::string& text)
{
    for (const char c : text)
        if (C_Escaped.special[static_cast<unsigned char>(c)])
            return false;
    return true;
}

} // namespace

void WZSerialisationEntry::append_escaped(std::string& out, const char* text, size_t size)
{
    const char* end = text + size;
    while (text < end) {
        const char* stop = text;
        while (stop < end && !C_Escaped.special[static_cast<unsigned char>(*stop)])
            ++stop;
        out.append(text, static_cast<size_t>(stop - text));
        if (stop == end)
            break;
        if (*stop == '\\')
            out.append("\\\\", 2);
        else if (*stop == '\n')
            out.append("\\n", 2);
        text = stop + 1; // CR and NUL are dropped
    }
}

void WZSerialisationEntry::put_text(std::ostream& out, const char* text, size_t size)
{
    // What ostream::write does for a good stream without tied stream or
    // unit buffering, less the guard object it builds per call.
    if (out.good() && out.tie() == nullptr && (out.flags() & std::ios_base::unitbuf) == 0) {
        try {
            if (out.rdbuf()->sputn(text, static_cast<std::streamsize>(size)) != static_cast<std::streamsize>(size))
                out.setstate(std::ios_base::badbit);
        } catch (...) {
            // As write: a throwing buffer leaves the stream bad; its exception
            // goes on only when bad streams throw.
            const bool rethrow = (out.exceptions() & std::ios_base::badbit) != 0;
            try {
                out.setstate(std::ios_base::badbit);
            } catch (...) {
            }
            if (rethrow)
                throw;
        }
        return;
    }
    out.write(text, static_cast<std::streamsize>(size));
}

void WZSerialisationEntry::put_member_line(const std::string& tag, std::ostream& out)
{
    // A short tag that escaping leaves as it is (every record's is) goes
    // out from the stack.
    char shortLine[64];
    if (tag.size() + 2 <= sizeof shortLine && std::none_of(tag.begin(), tag.end(), [](char c) {
            return C_Escaped.special[static_cast<unsigned char>(c)];
        })) {
        shortLine[0] = C_MarkIncludedClass;
        std::memcpy(shortLine + 1, tag.data(), tag.size());
        shortLine[tag.size() + 1] = '\n';
        put_text(out, shortLine, tag.size() + 2);
        return;
    }
    thread_local std::string line;
    line.clear();
    line += C_MarkIncludedClass;
    append_escaped(line, tag.data(), tag.size());
    line += '\n';
    put_text(out, line.data(), line.size());
}

void WZSerialisationEntry::append_unescaped(std::string& out, const char* text, size_t size)
{
    const char* end = text + size;
    while (text < end) {
        const char* slash = static_cast<const char*>(std::memchr(text, '\\', static_cast<size_t>(end - text)));
        if (slash == nullptr) {
            out.append(text, static_cast<size_t>(end - text));
            break;
        }
        out.append(text, static_cast<size_t>(slash - text));
        if (slash + 1 == end) {
            out += '\\';
            break;
        }
        out += slash[1] == 'n' ? '\n' : slash[1];
        text = slash + 2;
    }
}

WZSerialisationEntry::WZSerialisationEntry()
    : m_entryType(E_RawData)
{
}

WZSerialisationEntry::WZSerialisationEntry(const WZSerialisationEntry& other)
    : m_entryType(other.m_entryType)
    , m_tag(other.m_tag)
    , m_value(other.m_value)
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
    const size_t at = find_nul_or_cr(line);
    if (at == line.size())
        return true;
    // Every NUL and CR is dropped, as the writer drops them: a NUL that
    // came into a text some other way never cuts off what follows it.
    line.erase(std::remove_if(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(),
                              [](char c) { return c == '\0' || c == '\r'; }),
               line.end());
    return true;
}

bool WZSerialisationEntry::read_block_lines(std::istream& in, std::string& line,
                                            const std::function<void(const std::string&)>& take)
{
    WZLineReader reader(in, line);
    return read_block_lines(reader, [&](const char*, size_t) { take(line); });
}

bool WZSerialisationEntry::read_block_lines(WZLineReader& in, const std::function<void(const char*, size_t)>& take)
{
    int opened = 0;
    int balance = 0;
    const char* text = nullptr;
    size_t size = 0;
    while (in.next(text, size)) {
        take(text, size);
        if (size > 0) {
            if (text[0] == C_ClassStart) {
                ++opened;
                ++balance;
            } else if (text[0] == C_ClassEnd) {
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
    WZLineReader reader(in, line);
    return read_entry(reader);
}

int WZSerialisationEntry::read_entry(WZLineReader& in)
{
    return read_entry(in, /*inBlock=*/false);
}

int WZSerialisationEntry::read_block_entry(WZLineReader& in)
{
    return read_entry(in, /*inBlock=*/true);
}

int WZSerialisationEntry::read_entry(WZLineReader& in, bool inBlock)
{
    const char* data = nullptr;
    size_t size = 0;
    if (!in.next(data, size))
        return WZErrC_okEndOfRecord;
    if (size > 0 && data[0] == C_ClassEnd)
        return WZErrC_okEndOfRecord;
    if (starts_member_block(data, size))
        return read_member_block(in, data, size);
    if (inBlock && starts_bare_block(data, size))
        return pass_bare_block(in);
    set_from_line(data, size);
    return WZErrC_ok;
}

int WZSerialisationEntry::pass_bare_block(WZLineReader& in)
{
    // Open: the bare block and the block it lies in.
    int open = 2;
    const char* data = nullptr;
    size_t size = 0;
    while (open > 0 && in.next(data, size)) {
        if (size > 0 && data[0] == C_ClassStart)
            ++open;
        else if (size > 0 && data[0] == C_ClassEnd)
            --open;
    }
    if (open > 0)
        return wzerror(WZErrC_FileTooShort, wzlocation(__FILE__, __LINE__),
                       "Could not find the end of the class marker.");
    return wzerror(WZErrC_FileInvalid, wzlocation(__FILE__, __LINE__),
                   "A block within a record is opened by no member line.");
}

void WZSerialisationEntry::set_from_line(const char* data, size_t size)
{
    if (size == 0) {
        m_entryType = E_RawData;
        m_value.clear();
        return;
    }

    const char first = data[0];
    if (first == C_MarkTagValue && size >= 2) {
        // The tag is the unescaped text from the second character up to the
        // first "!" of the unescaped line (an escaped "\!" counts), the value
        // the unescaped rest; unescaped as it is scanned, without a copy.
        m_entryType = E_TaggedField;
        // Without a backslash before the first "!", the tag is the plain text
        // up to it (tags are short: a byte loop beats two searches).
        const char* end = data + size;
        const char* stop = data + 1;
        while (stop < end && *stop != C_MarkTagValue && *stop != C_Escape)
            ++stop;
        if (stop == end || *stop == C_MarkTagValue) {
            m_tag.assign(data + 1, stop);
            if (stop != end) {
                m_value.clear();
                append_unescaped(m_value, stop + 1, static_cast<size_t>(end - stop - 1));
            }
            return;
        }
        m_tag.clear();
        size_t at = 1;
        bool split = false;
        while (at < size) {
            char c = data[at];
            if (c == C_Escape) {
                if (at + 1 == size) {
                    m_tag += c;
                    at = size;
                    break;
                }
                c = data[at + 1] == 'n' ? '\n' : data[at + 1];
                at += 2;
            } else {
                ++at;
            }
            if (c == C_MarkTagValue) {
                split = true;
                break;
            }
            m_tag += c;
        }
        if (split) {
            m_value.clear();
            append_unescaped(m_value, data + at, size - at);
        }
        return;
    }

    m_entryType = E_RawData;
    m_value.clear();
    const size_t skip = first == C_Escape ? 1 : 0;
    append_unescaped(m_value, data + skip, size - skip);
}

int WZSerialisationEntry::read_member_block(WZLineReader& in, const char* data, size_t size)
{
    m_entryType = E_TaggedClass;
    // The member line is written escaped (put_member_line): a tag kept
    // from an unknown member must read back as it was, or it would gain
    // a backslash on every save.
    m_tag.clear();
    append_unescaped(m_tag, data + 1, size - 1);
    if (read_block_lines(in, [this](const char* text, size_t length) {
            m_value.append(text, length);
            m_value += '\n';
        }))
        return WZErrC_ok;
    return wzerror(WZErrC_FileTooShort, wzlocation(__FILE__, __LINE__), "Could not find the end of the class marker.");
}

void WZSerialisationEntry::append_field_line(std::string& line, const char* prefix, size_t prefixSize, const char* key,
                                             size_t keySize, const char* value, size_t size)
{
    // The line "!", tag, "!", value escaped as a whole ("!" needs no escape).
    line += C_MarkTagValue;
    if (prefixSize > 0) {
        append_escaped(line, prefix, prefixSize);
        line += WZObject::C_PrefixSep;
    }
    append_escaped(line, key, keySize);
    line += C_MarkTagValue;
    append_escaped(line, value, size);
    line += '\n';
}

int WZSerialisationEntry::write_tagged_field(const std::string& tag, const std::string& value, std::ostream& out)
{
    thread_local std::string line;
    line.clear();
    append_field_line(line, nullptr, 0, tag.data(), tag.size(), value.data(), value.size());
    put_text(out, line.data(), line.size());
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_field(std::ostream& out, const std::string& prefix, const char* key, const char* value,
                                      size_t size, bool plainValue)
{
    size_t keySize = plain_key_size(key);
    const bool plainTag = keySize != std::string::npos && (prefix.empty() || is_plain(prefix));
    if (keySize == std::string::npos)
        keySize = std::strlen(key);
    if (2 * (prefix.size() + keySize + size) + 4 > C_FieldLine) {
        // Too long for the stack: the general writer's line.
        thread_local std::string line;
        line.clear();
        append_field_line(line, prefix.data(), prefix.size(), key, keySize, value, size);
        put_text(out, line.data(), line.size());
    } else {
        char line[C_FieldLine];
        char* p = line;
        *p++ = C_MarkTagValue;
        if (plainTag) {
            if (!prefix.empty()) {
                std::memcpy(p, prefix.data(), prefix.size());
                p += prefix.size();
                *p++ = WZObject::C_PrefixSep;
            }
            std::memcpy(p, key, keySize);
            p += keySize;
        } else {
            if (!prefix.empty()) {
                p = put_escaped(p, prefix.data(), prefix.size());
                *p++ = WZObject::C_PrefixSep;
            }
            p = put_escaped(p, key, keySize);
        }
        *p++ = C_MarkTagValue;
        if (plainValue) {
            std::memcpy(p, value, size);
            p += size;
        } else {
            p = put_escaped(p, value, size);
        }
        *p++ = '\n';
        put_text(out, line, static_cast<size_t>(p - line));
    }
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
    put_member_line(tag, out);
    WZ_RETURN_ON_WARN(object.write_class(out, flags));
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_raw_data(const std::string& text, std::ostream& out)
{
    thread_local std::string escaped;
    escaped.clear();
    append_escaped(escaped, text.data(), text.size());
    if (!escaped.empty()) {
        const char first = escaped[0];
        if (first == C_ClassStart || first == C_ClassEnd || first == C_MarkTagValue || first == C_MarkIncludedClass
            || first == C_Escape)
            out.put(C_Escape);
    }
    if (out.fail())
        return write_failed(__FILE__, __LINE__);
    put_line(out, escaped);
    return WZErrC_ok;
}

int WZSerialisationEntry::write_entry(std::ostream& out) const
{
    switch (m_entryType) {
    case E_TaggedField:
        WZ_RETURN_ON_WARN(write_tagged_field(m_tag, m_value, out));
        break;
    case E_TaggedClass:
        put_member_line(m_tag, out);
        put_text(out, m_value.data(), m_value.size());
        break;
    case E_RawData:
        WZ_RETURN_ON_WARN(write_raw_data(m_value, out));
        break;
    }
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
