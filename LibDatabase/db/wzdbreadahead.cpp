#include "LibDatabase/db/wzdbreadahead.h"

#include "LibDatabase/db/wzdatabaseimpl.h"
#include "LibDatabase/db/wzdbreadpace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <utility>

namespace {

// The most memory the program can take: no more than its address space may
// grow to, nor than the machine's memory and swap together.
long long memory_bound()
{
    long long bound = LLONG_MAX;
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bound = std::min<long long>(bound, static_cast<long long>(limit.rlim_cur));
    struct sysinfo machine = {};
    if (::sysinfo(&machine) == 0 && machine.mem_unit > 0)
        bound = std::min<long long>(bound, (static_cast<long long>(machine.totalram) + machine.totalswap)
                                               * static_cast<long long>(machine.mem_unit));
    return bound;
}

// Whether a text that starts with these bytes (its first piece) opens as a
// document: its first line is a document's, as the load reads it. A line
// longer than the reader looks at is no document's either, so the first
// bytes decide.
bool opens_a_document(const char* bytes, std::size_t size)
{
    std::istringstream first(std::string(bytes, std::min<std::size_t>(size, 4 * wzdb_impl::C_MaxIdentifierLine)));
    return wzdb_impl::read_identifier(first);
}

} // namespace

WZDBReadAhead WZDBReadAhead::of_file(const std::string& path)
{
    WZDBReadAhead ahead;
    ahead.m_path = path;
    Stamp before;
    if (!stamp_of(path, before))
        return ahead;
    if (static_cast<long long>(before.size) > memory_bound()) {
        // Larger than memory can ever hold: nothing of it is read.
        ahead.m_refusal = ENOMEM;
        ahead.m_stamp = before;
        ahead.m_held = true;
        return ahead;
    }
    WZFileIn file(path, WZDBReadPace::question());
    if (!file.is_open())
        return ahead;
    bool whole = true;
    long long read = 0;
    try {
        for (;;) {
            // Each piece as large as what is left to read, and a byte more,
            // so that the read that finds the end is the last.
            const long long left = std::max<long long>(0, static_cast<long long>(before.size) - read);
            const std::size_t want = static_cast<std::size_t>(std::min<long long>(C_PieceBytes, left + 1));
            Piece piece;
            piece.bytes.reset(new char[want]); // left unset: the read fills what is used
            const std::streamsize got = file.rdbuf()->sgetn(piece.bytes.get(), static_cast<std::streamsize>(want));
            if (got <= 0)
                break;
            piece.size = static_cast<std::size_t>(got);
            read += got;
            ahead.m_pieces.push_back(std::move(piece));
            // No document: its first line is all the load reads of it.
            if (ahead.m_pieces.size() == 1
                && !opens_a_document(ahead.m_pieces[0].bytes.get(), ahead.m_pieces[0].size)) {
                whole = false;
                break;
            }
            if (static_cast<std::size_t>(got) < want)
                break;
        }
    } catch (const std::bad_alloc&) {
        // The text does not fit in what memory is left: refused as such.
        ahead.m_pieces.clear();
        ahead.m_refusal = ENOMEM;
        whole = false;
    }
    // A read that failed or was stopped, or a file written or replaced
    // while it was read, holds nothing: the load reads the file itself.
    Stamp after;
    if (file.failure() != 0 || !stamp_of(path, after) || !(after == before)
        || (whole && read != static_cast<long long>(after.size))) {
        ahead.m_pieces.clear();
        ahead.m_refusal = 0;
        return ahead;
    }
    ahead.m_stamp = after;
    ahead.m_held = true;
    return ahead;
}

bool WZDBReadAhead::still_the_file() const
{
    Stamp now;
    return m_held && stamp_of(m_path, now) && now == m_stamp;
}

std::string WZDBReadAhead::text() const
{
    std::string text;
    for (const Piece& piece : m_pieces)
        text.append(piece.bytes.get(), piece.size);
    return text;
}

bool WZDBReadAhead::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modifiedSec == other.modifiedSec
           && modifiedNsec == other.modifiedNsec && changedSec == other.changedSec && changedNsec == other.changedNsec;
}

bool WZDBReadAhead::stamp_of(const std::string& path, Stamp& stamp)
{
    struct stat status = {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSec = status.st_mtim.tv_sec;
    stamp.modifiedNsec = status.st_mtim.tv_nsec;
    stamp.changedSec = status.st_ctim.tv_sec;
    stamp.changedNsec = status.st_ctim.tv_nsec;
    return true;
}

WZDBReadAhead::Text::Text(WZDBReadAhead& ahead)
    : m_pieces(std::move(ahead.m_pieces))
    , m_source(ahead.m_path)
    , m_failure(ahead.m_refusal)
{
    ahead.m_pieces.clear();
    for (const Piece& piece : m_pieces)
        m_size += static_cast<off_type>(piece.size);
    setg(nullptr, nullptr, nullptr);
}

WZDBReadAhead::Text::int_type WZDBReadAhead::Text::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Past the piece's end: the next one, and the one read is let go (but
    // the last).
    while (m_piece < m_pieces.size() && m_next >= m_pieces[m_piece].size) {
        if (m_piece + 1 < m_pieces.size())
            m_pieces[m_piece].bytes.reset();
        ++m_piece;
        m_next = 0;
    }
    // The end asks nothing; after a no nothing more is handed out.
    if (m_failure != 0 || m_piece >= m_pieces.size())
        return traits_type::eof();
    if (!WZDBReadPace::go_on()) {
        m_failure = ECANCELED;
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    Piece& piece = m_pieces[m_piece];
    char* const start = piece.bytes.get() + m_next;
    m_next += std::min(C_ReadPieceBytes, piece.size - m_next);
    setg(start, start, piece.bytes.get() + m_next);
    return traits_type::to_int_type(*gptr());
}

bool WZDBReadAhead::Text::take_in_place(char*& bytes, size_t& size)
{
    // The slice under way, or the next one, asked for as underflow asks.
    if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof()))
        return false;
    bytes = gptr();
    size = static_cast<size_t>(egptr() - gptr());
    setg(egptr(), egptr(), egptr());
    return true;
}

WZDBReadAhead::Text::pos_type WZDBReadAhead::Text::seekoff(off_type offset, std::ios_base::seekdir from,
                                                           std::ios_base::openmode which)
{
    if (m_failure != 0 || (which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    const off_type end = m_piece < m_pieces.size() ? start_of(m_piece) + static_cast<off_type>(m_next) : m_size;
    const off_type here = end - (egptr() - gptr());
    const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? here : m_size;
    const off_type to = base + offset;
    if (to < 0 || to > m_size)
        return pos_type(off_type(-1));
    if (to == here)
        return pos_type(to);
    // The text's end, or a place in a piece still held; a piece let go
    // cannot be read again.
    std::size_t index = m_pieces.size();
    if (to < m_size) {
        index = static_cast<std::size_t>(to / static_cast<off_type>(C_PieceBytes));
        if (index >= m_pieces.size() || m_pieces[index].bytes == nullptr)
            return pos_type(off_type(-1));
    }
    m_piece = index;
    m_next = index < m_pieces.size() ? static_cast<std::size_t>(to - start_of(index)) : 0;
    // The next slice starts there, asked for as any slice is.
    setg(nullptr, nullptr, nullptr);
    return pos_type(to);
}

WZDBReadAhead::Text::pos_type WZDBReadAhead::Text::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}
