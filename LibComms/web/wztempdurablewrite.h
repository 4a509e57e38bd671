#pragma once

// TEMPORARY: stands in for the one durable whole-file write that is being
// added to LibCore/fileutils. Every whole-file write of the cloud services
// goes through this one call, so switching to the shared function is a
// change of this call alone; this file is then deleted.

#include "LibCore/error/wzerror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

// Replaces the file with the bytes, so that the path holds either the old
// or the complete new contents; WZErrC_ok, or the warning "Could not write
// the file %s".
inline int wz_temp_durable_write(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = path.empty() ? -1 : ::mkstemp(&temp[0]);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    if (fd >= 0) {
        ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
    }
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (fd >= 0)
            ::unlink(temp.c_str());
        return wzwarning(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Could not write the file %s",
                         path.c_str());
    }
    return WZErrC_ok;
}
