/*
 * Decides whether long reads and writes may go on, from a question kept per thread and the
 * program's end request. A pace puts its question in the thread's slot and its destructor puts the
 * former one back, so paces must end in reverse order on the thread that made them. A separate
 * count, shared by all threads, tells that a step works elsewhere. The text buffer hands out a
 * string already in memory in slices, with the question put before each.
 */
#include "LibDatabase/db/wzdbreadpace.h"

#include "LibCore/application/wzendrequest.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace {

// The answer of this thread's innermost pace; empty with none.
thread_local WZReadGoOn t_goOn;
// The steps that work on a document on a thread of their own.
std::atomic<int> s_elsewhere{0};

} // namespace

WZDBReadPace::WZDBReadPace(WZReadGoOn goOn)
    : m_previous(std::exchange(t_goOn, std::move(goOn)))
{
}

WZDBReadPace::~WZDBReadPace()
{
    t_goOn = std::move(m_previous);
}

bool WZDBReadPace::go_on()
{
    // The end request comes first, so a pace's question is no longer called once the end is asked.
    return !WZEndRequest::asked() && (!t_goOn || t_goOn());
}

bool WZDBReadPace::pacing()
{
    return static_cast<bool>(t_goOn) || s_elsewhere.load() > 0;
}

WZDBReadPace::Elsewhere::Elsewhere()
{
    ++s_elsewhere;
}

WZDBReadPace::Elsewhere::~Elsewhere()
{
    --s_elsewhere;
}

WZReadGoOn WZDBReadPace::question()
{
    // Nothing is captured: the answer comes from the pace of whichever thread calls this, at the
    // time of the call.
    return [] { return go_on(); };
}

WZDBReadPace::Text::Text(std::string& text, std::string source)
    : m_text(text)
    , m_source(std::move(source))
{
    // An empty get area sends the first read to underflow, so even the first slice is asked for.
    setg(m_text.data(), m_text.data(), m_text.data());
}

WZDBReadPace::Text::int_type WZDBReadPace::Text::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // The end asks nothing; after a no nothing more is handed out.
    if (m_failure != 0 || m_next >= m_text.size())
        return traits_type::eof();
    if (!WZDBReadPace::go_on()) {
        m_failure = ECANCELED;
        return traits_type::eof();
    }
    char* const start = m_text.data() + m_next;
    m_next += std::min(C_ReadPieceBytes, m_text.size() - m_next);
    setg(start, start, m_text.data() + m_next);
    return traits_type::to_int_type(*gptr());
}

WZDBReadPace::Text::pos_type WZDBReadPace::Text::seekoff(off_type offset, std::ios_base::seekdir from,
                                                         std::ios_base::openmode which)
{
    if (m_failure != 0 || (which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    // m_next is the end of the slice handed out: with m_next at 100 and 30 characters unread, the
    // reader is at 70.
    const off_type here = static_cast<off_type>(m_next) - (egptr() - gptr());
    const off_type base = from == std::ios_base::beg   ? 0
                          : from == std::ios_base::cur ? here
                                                       : static_cast<off_type>(m_text.size());
    const off_type to = base + offset;
    if (to < 0 || to > static_cast<off_type>(m_text.size()))
        return pos_type(off_type(-1));
    // A mere query of the position keeps the slice under way.
    if (to != here) {
        // The next piece starts there, asked for as any piece is.
        m_next = static_cast<std::size_t>(to);
        // The empty area ends at m_next, so the next seek computes the right position.
        setg(m_text.data(), m_text.data() + m_next, m_text.data() + m_next);
    }
    return pos_type(to);
}

WZDBReadPace::Text::pos_type WZDBReadPace::Text::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}
