#include "LibDatabase/db/wzdbtextsum.h"

#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cstring>

const std::string WZDBTextSum::C_Tag = "TextSum";

namespace {

// The bytes a sum line starts with, and a journal mark line.
const std::string& sum_start()
{
    static const std::string start = "!" + WZDBTextSum::C_Tag + "!";
    return start;
}

// The third line of a text that ends with its sum.
const std::string& promise_line()
{
    static const std::string line = "!" + WZDBTextSum::C_Tag + "!follows\n";
    return line;
}

// The start of the fourth line of a text that ends with its sum.
const std::string& count_start()
{
    static const std::string start = "!" + WZDBTextSum::C_Tag + "!records:";
    return start;
}

// The line that opens a record.
const std::string& record_opening()
{
    static const std::string opening = std::string(1, WZSerialisationEntry::C_MarkIncludedClass)
                                       + WZDatabase::C_ObjectStart + "\n";
    return opening;
}

const std::string& mark_start()
{
    static const std::string start = "!" + wzdb_impl::C_DlmtJournalMark + "!";
    return start;
}

bool starts_with(std::string_view text, const std::string& start)
{
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// The start of the line that ends at end (just after its line feed, or at
// the text's end): npos when the line may begin before the text does (a
// tail of a longer text).
size_t line_start(std::string_view text, size_t end, bool whole)
{
    if (end == 0)
        return std::string_view::npos;
    const size_t feed = end >= 2 ? text.rfind('\n', end - 2) : std::string_view::npos;
    if (feed != std::string_view::npos)
        return feed + 1;
    return whole ? 0 : std::string_view::npos;
}

// The count and hash a sum line holds: "<count>:w<16 hexadecimal digits>"
// exactly, as identity_text writes them.
bool sum_value(std::string_view line, unsigned long long& count, unsigned long long& hash)
{
    if (!starts_with(line, sum_start()))
        return false;
    line.remove_prefix(sum_start().size());
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 20 || line.size() != colon + 2 + 16
        || line[colon + 1] != 'w')
        return false;
    count = 0;
    for (size_t k = 0; k < colon; ++k) {
        if (line[k] < '0' || line[k] > '9')
            return false;
        count = count * 10 + static_cast<unsigned long long>(line[k] - '0');
    }
    hash = 0;
    for (size_t k = colon + 2; k < line.size(); ++k) {
        const char c = line[k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        hash = hash * 16 + static_cast<unsigned long long>(digit);
    }
    return true;
}

} // namespace

bool WZDBTextSum::locate(std::string_view text, bool whole, size_t& begin, size_t& end)
{
    // Every line the writer writes ends with its line feed.
    if (text.empty() || text.back() != '\n')
        return false;
    size_t lineEnd = text.size();
    size_t start = line_start(text, lineEnd, whole);
    if (start == std::string_view::npos)
        return false;
    if (starts_with(text.substr(start), mark_start())) {
        lineEnd = start;
        start = line_start(text, lineEnd, whole);
        if (start == std::string_view::npos)
            return false;
    }
    unsigned long long count = 0;
    unsigned long long hash = 0;
    if (!sum_value(text.substr(start, lineEnd - 1 - start), count, hash))
        return false;
    begin = start;
    end = lineEnd;
    return true;
}

bool WZDBTextSum::locate_promise(std::string_view text, size_t& begin, size_t& end)
{
    // After the identifier and version lines.
    const size_t first = text.find('\n');
    const size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
    if (second == std::string_view::npos || text.compare(second + 1, promise_line().size(), promise_line()) != 0)
        return false;
    begin = second + 1;
    end = begin + promise_line().size();
    return true;
}

bool WZDBTextSum::locate_count(std::string_view text, size_t& begin, size_t& end, long& count)
{
    size_t promised = 0;
    if (!locate_promise(text, promised, begin) || text.compare(begin, count_start().size(), count_start()) != 0)
        return false;
    const size_t digits = begin + count_start().size();
    const size_t feed = text.find('\n', digits);
    // Digits only, and few enough for a long.
    if (feed == std::string_view::npos || feed == digits || feed - digits > 12)
        return false;
    long read = 0;
    for (size_t k = digits; k < feed; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        read = read * 10 + (text[k] - '0');
    }
    end = feed + 1;
    count = read;
    return true;
}

std::vector<size_t> WZDBTextSum::record_starts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t at = text.find(record_opening()); at != std::string_view::npos;
         at = text.find(record_opening(), at + 1))
        if (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\0'))
            starts.push_back(at);
    return starts;
}

std::string WZDBTextSum::with_written_line_ends(std::string_view text)
{
    std::string written;
    written.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t cr = std::min(text.find("\r\n", at), text.size());
        written.append(text, at, cr - at);
        at = cr + 1; // the line feed is kept
        if (cr == text.size())
            break;
    }
    return written;
}

namespace {

// Where a text's head ends: where its second record begins; npos when it
// has none.
size_t head_end(std::string_view text)
{
    const std::string opening = "\n" + record_opening();
    const size_t first = text.find(opening);
    const size_t second = first == std::string_view::npos ? first : text.find(opening, first + 1);
    return second == std::string_view::npos ? second : second + 1;
}

} // namespace

std::string WZDBTextSum::head_of(std::string_view text)
{
    const size_t end = head_end(text);
    if (end == std::string_view::npos)
        return std::string();
    WZCrytpo::WordHash hash;
    hash.add(text.data(), end);
    return WZDBFileSet::identity_text(end, hash.value());
}

std::string WZDBTextSum::unsealed(const std::string& text, bool* sealed)
{
    const std::string sumLine = "!" + C_Tag + "!";
    std::string kept;
    kept.reserve(text.size());
    bool any = false;
    for (size_t at = 0; at < text.size();) {
        const size_t next = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, sumLine.size(), sumLine) == 0)
            any = true;
        else
            kept.append(text, at, next - at);
        at = next;
    }
    if (sealed != nullptr)
        *sealed = any;
    return kept;
}

void WZDBTextSum::seal(std::string& text)
{
    // The promise and the count of records after the identifier and
    // version lines.
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second != std::string::npos)
        text.insert(second + 1, promise_line() + count_start() + std::to_string(record_starts(text).size()) + "\n");
    // The sum before a journal mark that ends the text, else at the end.
    size_t at = text.size();
    if (!text.empty() && text.back() == '\n') {
        const size_t start = line_start(text, text.size(), true);
        if (start != std::string::npos && starts_with(std::string_view(text).substr(start), mark_start()))
            at = start;
    }
    WZCrytpo::WordHash hash;
    hash.add(text.data(), text.size());
    const std::string line = sum_start() + WZDBFileSet::identity_text(text.size(), hash.value()) + "\n";
    text.insert(at, line);
}

WZDBTextSum::WZDBTextSum(std::streambuf& source)
    : m_source(source)
    , m_inPlace(dynamic_cast<WZLineReader::InPlace*>(&source))
{
}

bool WZDBTextSum::gives_in_place() const
{
    return m_inPlace != nullptr && m_inPlace->gives_in_place();
}

bool WZDBTextSum::take_in_place(char*& bytes, size_t& size)
{
    // The bytes already passed through the buffer first (hashed as they
    // came), then the source's, hashed as they go by.
    if (gptr() < egptr()) {
        bytes = gptr();
        size = static_cast<size_t>(egptr() - gptr());
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
        return true;
    }
    if (m_inPlace == nullptr || !m_inPlace->take_in_place(bytes, size))
        return false;
    take(bytes, size);
    return true;
}

WZDBTextSum::Verdict WZDBTextSum::finish()
{
    if (m_finished)
        return m_verdict;
    m_finished = true;
    if (m_spoiled)
        return m_verdict;
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
    for (std::streamsize got;
         (got = m_source.sgetn(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()))) > 0;)
        take(m_buffer.data(), static_cast<size_t>(got));
    if (m_crWaits) {
        m_lf.take("\r", 1); // no line feed came after it
        m_crWaits = false;
    }
    const std::string_view head(m_head, m_headSize);
    m_verdict = m_raw.judge(head, m_sumLine);
    if (m_verdict == Verdict::Right || !m_crSeen)
        return m_verdict;
    // The line ends changed since the write: judged as written.
    std::string sumLine;
    const Verdict asWritten = m_lf.judge(with_written_line_ends(head), sumLine);
    if (asWritten == Verdict::Right || m_verdict == Verdict::None || m_sumLine.empty()) {
        m_verdict = asWritten == Verdict::None ? m_verdict : asWritten;
        if (asWritten != Verdict::None)
            m_sumLine = std::move(sumLine);
    }
    return m_verdict;
}

WZDBTextSum::Verdict WZDBTextSum::Passed::judge(std::string_view head, std::string& sumLine) const
{
    sumLine.clear();
    const std::string_view tail(held, heldSize);
    size_t begin = 0;
    size_t end = 0;
    if (!locate(tail, size == heldSize, begin, end)) {
        // Promised and gone: cut short, or changed where it was.
        return locate_promise(head, begin, end) ? Verdict::Wrong : Verdict::None;
    }
    sumLine.assign(held + begin, end - begin - 1);
    unsigned long long count = 0;
    unsigned long long value = 0;
    (void)sum_value(sumLine, count, value); // locate read it
    // The text without its sum line: the bytes hashed so far, then the held
    // ones around the line.
    WZCrytpo::WordHash rest = hash;
    rest.add(held, begin);
    rest.add(held + end, heldSize - end);
    const unsigned long long others = size - (end - begin);
    return count == others && value == rest.value() ? Verdict::Right : Verdict::Wrong;
}

std::string WZDBTextSum::identity()
{
    (void)finish(); // its verdict is the caller's to ask for
    if (m_spoiled)
        return std::string();
    WZCrytpo::WordHash whole = m_raw.hash;
    whole.add(m_raw.held, m_raw.heldSize);
    return WZDBFileSet::identity_text(m_raw.size, whole.value());
}

std::string WZDBTextSum::identity_as_written()
{
    (void)finish(); // its verdict is the caller's to ask for
    if (m_spoiled || !m_crSeen)
        return identity();
    WZCrytpo::WordHash whole = m_lf.hash;
    whole.add(m_lf.held, m_lf.heldSize);
    return WZDBFileSet::identity_text(m_lf.size, whole.value());
}

std::string WZDBTextSum::head()
{
    return m_spoiled ? std::string() : m_startHead;
}

int WZDBTextSum::read_failure() const
{
    return wz_read_failure_of(&m_source);
}

const std::string& WZDBTextSum::read_source() const
{
    static const std::string none;
    const auto* failing = dynamic_cast<const WZReadFailing*>(&m_source);
    return failing != nullptr ? failing->read_source() : none;
}

WZDBTextSum::int_type WZDBTextSum::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    char* buffer = m_buffer.data();
    const std::streamsize got = m_source.sgetn(buffer, static_cast<std::streamsize>(m_buffer.size()));
    if (got <= 0)
        return traits_type::eof();
    take(buffer, static_cast<size_t>(got));
    setg(buffer, buffer, buffer + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize WZDBTextSum::xsgetn(char* to, std::streamsize count)
{
    std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
    if (done > 0) {
        std::copy(gptr(), gptr() + done, to);
        gbump(static_cast<int>(done));
    }
    // Short only at the source's end, as a stream's read expects.
    for (std::streamsize got = 1; done < count && got > 0;) {
        got = m_source.sgetn(to + done, count - done);
        if (got > 0) {
            take(to + done, static_cast<size_t>(got));
            done += got;
        }
    }
    return done;
}

// Only a look at the position leaves the count whole.
WZDBTextSum::pos_type WZDBTextSum::seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which)
{
    const pos_type at = m_source.pubseekoff(0, std::ios_base::cur, which);
    if (offset == 0 && from == std::ios_base::cur)
        return at == pos_type(off_type(-1)) ? at : pos_type(at - off_type(egptr() - gptr()));
    spoil();
    return m_source.pubseekoff(offset, from, which);
}

WZDBTextSum::pos_type WZDBTextSum::seekpos(pos_type position, std::ios_base::openmode which)
{
    spoil();
    return m_source.pubseekpos(position, which);
}

void WZDBTextSum::spoil()
{
    m_spoiled = true;
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
}

// The first bytes kept, and every byte passed on to the text as it is and,
// from the first CR on, to the text with its line ends as written.
void WZDBTextSum::take(const char* bytes, size_t count)
{
    if (m_headSize < C_Head) {
        const size_t kept = std::min(count, C_Head - m_headSize);
        std::memcpy(m_head + m_headSize, bytes, kept);
        m_headSize += kept;
    }
    if (!m_startDone) {
        // The opening line of the second record may straddle two reads.
        m_start.append(bytes, std::min(count, C_HeadMost - m_start.size()));
        m_startHead = head_of(m_start);
        m_startDone = !m_startHead.empty() || m_start.size() >= C_HeadMost;
        if (m_startDone)
            std::string().swap(m_start);
    }
    if (!m_crSeen && std::memchr(bytes, '\r', count) != nullptr) {
        m_crSeen = true;
        m_lf = m_raw;
    }
    m_raw.take(bytes, count);
    if (m_crSeen)
        take_line_ends(bytes, count);
}

void WZDBTextSum::take_line_ends(const char* bytes, size_t count)
{
    if (count == 0)
        return;
    if (m_crWaits) {
        m_crWaits = false;
        if (bytes[0] != '\n')
            m_lf.take("\r", 1);
    }
    const char* const end = bytes + count;
    for (const char* from = bytes; from < end;) {
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(end - from)));
        if (cr == nullptr) {
            m_lf.take(from, static_cast<size_t>(end - from));
            return;
        }
        m_lf.take(from, static_cast<size_t>(cr - from));
        if (cr + 1 == end) {
            m_crWaits = true;
            return;
        }
        // A CR before a line feed is left out, any other kept.
        if (cr[1] != '\n')
            m_lf.take(cr, 1);
        from = cr + 1;
    }
}

// Every byte hashed but for the last C_Held of all so far, which are held.
void WZDBTextSum::Passed::take(const char* bytes, size_t count)
{
    size += count;
    if (count >= C_Held) {
        hash.add(held, heldSize);
        hash.add(bytes, count - C_Held);
        std::memcpy(held, bytes + count - C_Held, C_Held);
        heldSize = C_Held;
        return;
    }
    const size_t over = heldSize + count > C_Held ? heldSize + count - C_Held : 0;
    if (over > 0) {
        hash.add(held, over);
        std::memmove(held, held + over, heldSize - over);
        heldSize -= over;
    }
    std::memcpy(held + heldSize, bytes, count);
    heldSize += count;
}
