#include "LibCore/fileutils/wzfilein.h"

#include "LibCore/fileutils/wzfileutils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

int wz_read_failure_of(const std::streambuf* buffer, std::string* source)
{
    const auto* failing = dynamic_cast<const WZReadFailing*>(buffer);
    if (failing == nullptr || failing->read_failure() == 0)
        return 0;
    if (source != nullptr)
        *source = failing->read_source();
    return failing->read_failure();
}

int wz_stream_read_failure(const std::istream& in, std::string* source)
{
    return wz_read_failure_of(in.rdbuf(), source);
}

// The file's bytes through a buffer of its own for small reads; a reader
// of blocks has them read straight into its memory.
class WZFileIn::Buffer : public std::streambuf, public WZReadFailing
{
public:
    Buffer(const std::string& path, std::istream& owner, WZReadGoOn goOn)
        : m_path(path)
        , m_owner(owner)
        , m_goOn(std::move(goOn))
    {
        // A pipe or a device is refused before it could hold the open.
        m_fd = wz_open_regular_file(path, &m_openFailure);
    }
    ~Buffer() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool is_open() const { return m_fd >= 0; }
    int open_failure() const { return m_openFailure; }
    int read_failure() const override { return m_readFailure; }
    const std::string& read_source() const override { return m_path; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_block == nullptr)
            m_block.reset(new char[C_ReadPieceBytes]); // left unset: a read fills what is used
        const ssize_t got = fetch(m_block.get(), C_ReadPieceBytes);
        if (got <= 0)
            return traits_type::eof();
        setg(m_block.get(), m_block.get(), m_block.get() + got);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* to, std::streamsize count) override
    {
        std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
        if (done > 0) {
            std::memcpy(to, gptr(), static_cast<size_t>(done));
            gbump(static_cast<int>(done));
        }
        // A reader of blocks (half a block or more at a time) takes the rest
        // straight into its own memory, however little it is: the read
        // itself is then the only copy of its bytes, and the next request
        // finds nothing held, and goes straight in whole. A smaller request
        // is served from the block, so that a reader of a few bytes at a
        // time makes no system call for each.
        const bool straight = count >= static_cast<std::streamsize>(C_ReadPieceBytes / 2);
        // Short only at the end or at a failure, as a stream's read expects.
        while (done < count) {
            const std::streamsize left = count - done;
            if (!straight) {
                if (underflow() == traits_type::eof())
                    break;
                const std::streamsize part = std::min<std::streamsize>(left, egptr() - gptr());
                std::memcpy(to + done, gptr(), static_cast<size_t>(part));
                gbump(static_cast<int>(part));
                done += part;
                continue;
            }
            const ssize_t got = fetch(to + done, static_cast<size_t>(left));
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override
    {
        if (m_fd < 0 || m_readFailure != 0 || (which & std::ios_base::in) == 0)
            return pos_type(off_type(-1));
        const off_type held = egptr() - gptr();
        if (offset == 0 && from == std::ios_base::cur) {
            const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
            return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at) - held);
        }
        const int whence = from == std::ios_base::beg ? SEEK_SET : from == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        const off_t at = ::lseek(m_fd, static_cast<off_t>(from == std::ios_base::cur ? offset - held : offset), whence);
        if (at < 0)
            return pos_type(off_type(-1));
        setg(m_block.get(), m_block.get(), m_block.get());
        return pos_type(off_type(at));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    // One read(2), of one piece when a question is asked before each; 0 at
    // the end, -1 at a failure (a no to the question among them), which
    // ends the input for good and marks the stream bad.
    ssize_t fetch(char* to, size_t count)
    {
        if (m_fd < 0 || m_readFailure != 0)
            return -1;
        if (m_goOn) {
            if (!m_goOn()) {
                m_readFailure = ECANCELED;
                m_owner.setstate(std::ios_base::badbit);
                return -1;
            }
            count = std::min(count, C_ReadPieceBytes);
        }
        for (;;) {
            const ssize_t got = ::read(m_fd, to, count);
            if (got >= 0)
                return got;
            if (errno == EINTR)
                continue;
            m_readFailure = errno != 0 ? errno : EIO;
            m_owner.setstate(std::ios_base::badbit);
            return -1;
        }
    }

    std::string m_path;
    std::istream& m_owner;
    int m_fd = -1;
    int m_openFailure = 0;
    int m_readFailure = 0;
    // Asked before each piece; empty: nothing is asked.
    WZReadGoOn m_goOn;
    // C_ReadPieceBytes, made at the first read that needs it (a reader of
    // blocks never does). On the heap: a file may be read on a thread of a
    // small stack.
    std::unique_ptr<char[]> m_block;
};

WZFileIn::WZFileIn(const std::string& path, WZReadGoOn goOn)
    : std::istream(nullptr)
    , m_buffer(std::make_unique<Buffer>(path, *this, std::move(goOn)))
{
    rdbuf(m_buffer.get());
    if (!m_buffer->is_open())
        setstate(std::ios_base::failbit);
}

WZFileIn::~WZFileIn() = default;

bool WZFileIn::is_open() const
{
    return m_buffer->is_open();
}

int WZFileIn::failure() const
{
    return m_buffer->open_failure() != 0 ? m_buffer->open_failure() : m_buffer->read_failure();
}

bool WZFileIn::read_failed() const
{
    return m_buffer->read_failure() != 0;
}

const std::string& WZFileIn::path() const
{
    return m_buffer->read_source();
}

int WZFileIn::raise_failure(WZErrSeverity severity, const std::string& location) const
{
    return wz_read_failure(path(), failure(), severity, location);
}
