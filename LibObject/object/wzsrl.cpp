#include "LibObject/object/wzsrl.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"
#include "LibObject/object/wzdepthguard.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Reused string streams, one per nesting level, each reset to the state of a
// fresh stream before use (a fresh stream per value costs more than the value).
class StreamPool
{
public:
    template <class S>
    static S& lease(std::vector<std::unique_ptr<S>>& pool, int depth)
    {
        while (static_cast<int>(pool.size()) <= depth)
            pool.emplace_back(new S());
        S& stream = *pool[static_cast<size_t>(depth)];
        stream.clear();
        stream.flags(std::ios_base::skipws | std::ios_base::dec);
        stream.precision(6);
        stream.width(0);
        stream.fill(' ');
        return stream;
    }
};

thread_local std::vector<std::unique_ptr<std::istringstream>> t_inStreams;
thread_local std::vector<std::unique_ptr<std::ostringstream>> t_outStreams;
thread_local int t_inDepth = 0;
thread_local int t_outDepth = 0;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void WZSrl::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZSrl", out, indent);
}

int WZSrl::start_read()
{
    return WZErrC_ok;
}

int WZSrl::read(std::istream&)
{
    return WZErrC_ok;
}

int WZSrl::write(std::ostream&, int) const
{
    return WZErrC_ok;
}

int WZSrl::read_text(const char* text, size_t size)
{
    const int depth = t_inDepth;
    WZDepthGuard guard(t_inDepth);
    std::istringstream& in = StreamPool::lease(t_inStreams, depth);
    // A copy: the text may lie in a buffer that a block read by this value
    // reuses.
    in.str(std::string(text, size));
    return read(in);
}

int WZSrl::write_text(std::string& text, int index) const
{
    const int depth = t_outDepth;
    WZDepthGuard guard(t_outDepth);
    std::ostringstream& out = StreamPool::lease(t_outStreams, depth);
    out.str(std::string());
    const int result = write(out, index);
    text = out.str();
    return result;
}

namespace wzsrl_detail {

// Only a whole plain number in range (an optional '-' and digits): the
// stream gives the same.
bool fast_read(int& value, const char* text, size_t size)
{
    return wz_read_whole_integer(std::string_view(text, size), value);
}

bool fast_read(bool& value, const char* text, size_t size)
{
    if (size != 1 || (text[0] != '0' && text[0] != '1'))
        return false;
    value = text[0] == '1';
    return true;
}

// Plain decimal or exponent notation read whole and in range: the stream
// collects the same characters and converts them, correctly rounded.
bool fast_read(double& value, const char* text, size_t size)
{
    if (size == 0 || size > 64 || text[0] == '+')
        return false;
    bool digit = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (is_digit(c))
            digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
    }
    if (!digit)
        return false;
    double result = 0;
    const char* end = text + size;
    const auto parsed = std::from_chars(text, end, result, std::chars_format::general);
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

bool fast_read(WZId& value, const char* text, size_t size)
{
    value = WZId::from_stream_form(std::string(text, size));
    return true;
}

bool fast_write(const int& value, int, std::string& text)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    text.assign(buffer, result.ptr);
    return true;
}

bool fast_write(const bool& value, int, std::string& text)
{
    text.assign(1, value ? '1' : '0');
    return true;
}

// Stream output of a double is printf's %g with six significant digits, or
// %f with the precision when fixed notation is set.
bool fast_write(const double& value, int precision, std::string& text)
{
    if (precision > 60 || !std::isfinite(value))
        return false;
    char buffer[96];
    if (precision <= 0) {
        // to_chars in general format is printf's %g, without its cost.
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
        if (result.ec != std::errc())
            return false;
        text.assign(buffer, result.ptr);
        return true;
    }
    // to_chars in fixed format is printf's %.*f in the "C" locale: a point
    // whatever locale the process has.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return false;
    text.assign(buffer, result.ptr);
    return true;
}

bool fast_write(const WZId& value, int, std::string& text)
{
    text = value.to_string();
    return true;
}

} // namespace wzsrl_detail
