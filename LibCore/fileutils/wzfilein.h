#pragma once

#include "LibCore/error/wzerrortypes.h"
#include "LibCore/fileutils/wzreadgoon.h"

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// Reading a file through a stream so that a read that fails is a failure,
// never the end of the file.
//
// std::ifstream takes a read that fails for the end (a stream read through
// it) or throws std::ios_base::failure out of its buffer (a buffer read
// directly, as the line reader and the text sum do), which ends the program.
// A reader that stops at such an "end" would take what came before for the
// whole file: a journal cut there, a document missing its last records, an
// undo index without its last steps. WZFileIn:
//  - opens regular files only: a folder at the path is refused as the open's
//    failure (EISDIR, "a folder has that name"), as is a pipe, a device or a
//    socket (EINVAL, "it is no file"), before its open could wait for a
//    writer or its hardware (wz_open_regular_file);
//  - reads with read(2), going on after an interruption; the first read
//    that fails ends the input for good: the cause is kept, the stream's
//    badbit is set, and every later read, through the stream or straight
//    from its buffer, ends at once (nothing after a hole is read as if it
//    followed what came before it);
//  - given a question (goOn, see wzreadgoon.h), asks it before each read
//    of a piece of at most C_ReadPieceBytes: a no fails the input for good
//    as a read that failed with ECANCELED ("the read was stopped");
//  - never throws.
// A reader that meets the end of a stream asks wz_stream_read_failure
// whether it was one; a buffer that reads another buffer (WZDBTextSum) is a
// WZReadFailing too and answers for its source.
//
//   WZFileIn file(path);
//   if (!file.is_open() || ... read the text ... || file.failure() != 0)
//       return file.raise_failure(WZErrSeverityWarnUser, WZ_HERE);

// A stream buffer that can tell a read that failed from the end of its input.
class WZReadFailing
{
public:
    // The cause (an errno) of the first read that failed, 0 while none has.
    virtual int read_failure() const = 0;
    // The file the buffer reads, to name in the report.
    virtual const std::string& read_source() const = 0;

protected:
    ~WZReadFailing() = default;
};

// The read failure behind a stream buffer (0 when it read to its end, or
// cannot tell, as a buffer in memory cannot fail), and the file it names.
int wz_read_failure_of(const std::streambuf* buffer, std::string* source = nullptr);
int wz_stream_read_failure(const std::istream& in, std::string* source = nullptr);

class WZFileIn : public std::istream
{
public:
    explicit WZFileIn(const std::string& path, WZReadGoOn goOn = nullptr);
    ~WZFileIn() override;
    WZFileIn(const WZFileIn&) = delete;
    WZFileIn& operator=(const WZFileIn&) = delete;

    bool is_open() const;
    // The cause of the failed open (ENOENT for a file that is not there,
    // EISDIR for a folder) or of the first failed read; 0 when neither
    // failed.
    int failure() const;
    // The file was opened, and a read of it failed.
    bool read_failed() const;
    const std::string& path() const;
    // Raises the failure (wz_read_failure: "<path> could not be read: <the
    // cause in words>.", WZErrC_FileRead) and returns its value.
    [[nodiscard]] int raise_failure(WZErrSeverity severity, const std::string& location) const;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
};
