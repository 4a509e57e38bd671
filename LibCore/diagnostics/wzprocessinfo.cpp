#include "LibCore/diagnostics/wzprocessinfo.h"

#include "LibCore/textstr/wznumber.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

// The path of a file in the process's folder of /proc.
std::string proc_file(long long pid, const char* name)
{
    return (pid == WZProcessInfo::C_Self ? std::string("/proc/self/") : "/proc/" + std::to_string(pid) + "/") + name;
}

// The start of a small file of /proc (its first 4095 bytes, all the files
// read here hold); empty when it cannot be read.
std::string read_small(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buffer[4096];
    ssize_t size = 0;
    while ((size = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : std::string();
}

// The field of a stat file's text at the number (from 1); empty when it
// cannot be read.
std::string field_of_stat(const std::string& text, int number)
{
    // The program's name (field 2) is in brackets and may hold spaces and
    // brackets itself: the fields are counted after its last bracket.
    size_t at = text.rfind(')');
    for (int field = 2; at != std::string::npos && field < number; ++field)
        at = text.find(' ', at + 1);
    if (at == std::string::npos)
        return std::string();
    const size_t end = text.find_first_of(" \n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The field of the process's stat file at the number (from 1); empty when
// it cannot be read.
std::string stat_field(long long pid, int number)
{
    return field_of_stat(read_small(proc_file(pid, "stat")), number);
}

// The kilobytes a line of a status file gives ("VmSwap:\t  12 kB"), 0 when
// it has none.
long long status_kb(const std::string& status, const char* key)
{
    const size_t at = status.find(key);
    if (at == std::string::npos)
        return 0;
    const size_t from = status.find_first_not_of(" \t", at + std::char_traits<char>::length(key));
    const size_t end = status.find_first_of(" \n", from);
    long long kb = 0;
    if (from == std::string::npos
        || !wz_read_whole_integer(status.substr(from, end == std::string::npos ? std::string::npos : end - from), kb))
        return 0;
    return kb;
}

// How telling a thread's state is: a process is as stopped, waiting for
// the disk or running as the most telling of its threads.
int state_rank(char state)
{
    switch (state) {
    case 'T':
    case 't':
        return 3;
    case 'D':
        return 2;
    case 'R':
        return 1;
    default:
        return 0;
    }
}

} // namespace

std::string WZProcessInfo::start_time(long long pid)
{
    std::string start = stat_field(pid, 22);
    unsigned long long ticks = 0;
    return wz_read_whole_integer(start, ticks) ? start : std::string();
}

int WZProcessInfo::exit_status(long long pid)
{
    int status = 0;
    return wz_read_whole_integer(stat_field(pid, 52), status) ? status : 0;
}

std::string WZProcessInfo::executable(long long pid)
{
    char target[4096];
    const ssize_t size = ::readlink(proc_file(pid, "exe").c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

long long WZProcessInfo::resident_bytes(long long pid)
{
    // "size resident shared ...", in pages.
    const std::string text = read_small(proc_file(pid, "statm"));
    const size_t from = text.find(' ');
    if (from == std::string::npos)
        return 0;
    const size_t end = text.find_first_of(" \n", from + 1);
    long long resident = 0;
    if (!wz_read_whole_integer(text.substr(from + 1, end == std::string::npos ? std::string::npos : end - from - 1),
                               resident))
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

long long WZProcessInfo::cpu_ms(long long pid)
{
    const long long used = cpu_us(pid);
    return used < 0 ? -1 : used / 1000;
}

long long WZProcessInfo::cpu_us(long long pid)
{
    clockid_t clock = CLOCK_PROCESS_CPUTIME_ID;
    if (pid != C_Self && ::clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0)
        return -1;
    timespec used{};
    if (::clock_gettime(clock, &used) != 0)
        return -1;
    return static_cast<long long>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

long long WZProcessInfo::held_bytes(long long pid)
{
    const std::string status = read_small(proc_file(pid, "status"));
    return (status_kb(status, "\nVmRSS:") + status_kb(status, "\nVmSwap:")) * 1024;
}

long long WZProcessInfo::thread_cpu_ms()
{
    const long long used = thread_cpu_us();
    return used < 0 ? -1 : used / 1000;
}

long long WZProcessInfo::thread_cpu_us()
{
    timespec used{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return -1;
    return static_cast<long long>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

WZProcessUsage WZProcessInfo::usage(long long pid)
{
    WZProcessUsage usage;
    usage.ranMs = cpu_ms(pid);
    usage.heldBytes = held_bytes(pid);
    const std::string tasks = proc_file(pid, "task");
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr)
        return usage;
    long long queuedNs = 0;
    bool queuedRead = true;
    int rank = -1;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name + "/";
        // "on a processor, waiting for one, time slices", in nanoseconds.
        const std::string times = read_small(task + "schedstat");
        const size_t from = times.find(' ');
        long long waited = 0;
        if (from == std::string::npos
            || !wz_read_whole_integer(times.substr(from + 1, times.find_first_of(" \n", from + 1) - from - 1), waited))
            queuedRead = false;
        queuedNs += waited;
        const std::string state = field_of_stat(read_small(task + "stat"), 3);
        if (!state.empty() && state_rank(state[0]) > rank) {
            rank = state_rank(state[0]);
            usage.state = state[0] == 't' ? 'T' : state[0];
        }
    }
    ::closedir(folder);
    usage.queuedMs = queuedRead ? queuedNs / 1000000 : -1;
    return usage;
}

int WZProcessInfo::oom_score_adj(long long pid)
{
    const std::string text = read_small(proc_file(pid, "oom_score_adj"));
    int adjustment = 0;
    return wz_read_whole_integer(text.substr(0, text.find('\n')), adjustment) ? adjustment : 0;
}

bool WZProcessInfo::set_own_oom_score_adj(int adjustment)
{
    const int fd = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(adjustment);
    ssize_t written = 0;
    while ((written = ::write(fd, text.data(), text.size())) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return written == static_cast<ssize_t>(text.size());
}
