#include "tests/common/wztest.h"

#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzlocale.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/diagnostics/wzsanitizer.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#if WZ_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wztest {

namespace {
std::string make_root()
{
    char pattern[] = "/tmp/wztest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        throw std::runtime_error("cannot create the test folder");
    return dir;
}
} // namespace

const std::string& root_dir()
{
    static const std::string root = make_root();
    return root;
}

void pin_environment()
{
    const std::string& root = root_dir();
    const struct
    {
        const char* name;
        std::string value;
    } env[] = {
        {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", root + "/config"},
        {"XDG_CACHE_HOME", root + "/cache"},
        {"XDG_DATA_HOME", root + "/data"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"TZ", "UTC"},
        {"LC_ALL", "C"},
        {"LANG", "C"},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    for (const auto& var : env) {
        setenv(var.name, var.value.c_str(), 1);
        if (var.value.front() == '/')
            QDir().mkpath(QString::fromStdString(var.value));
    }
    QFile::setPermissions(QString::fromStdString(root + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tzset();
    setlocale(LC_ALL, "C");
}

void pin_date_settings()
{
    WZLocale* locale = wzlocale();
    locale->set_defaults();
    locale->set_defaultlocale(true);
    locale->set_day_format(0);
    locale->set_24hour_clock(true);
    locale->set_firstday(0);
    locale->set_local_timezone(0);
    locale->set_timezone(WZDate::C_LocalTime);
    locale->set_workhours(24.0);
    locale->set_currency("$");
    locale->set_groupsep(",");
    locale->set_decimal(".");
}

WZParam* install_param(const std::string& program, const std::string& version, const std::string& config)
{
    // The store keeps the argument vector; it lives as long as the process.
    static std::string s_name;
    static char* s_argv[2] = {nullptr, nullptr};
    s_name = program;
    s_argv[0] = &s_name[0];
    auto* param = new WZParam(1, s_argv, program, version, "", "", "", "", "", "");
    WZParam::register_instance(param, true);
    WZParamCmdLine cmdline;
    cmdline.add_help_options();
    WZParamFile file(config, true);
    // A plain run chooses the default form.
    static std::string s_db;
    WZParamValueGroup form("", "Default form", "");
    form.add_value(WZParamValue("db", "A file.", s_db, false));
    cmdline.add_value_group(form);
    file.add_value_group(form);
    param->set_cmdline(cmdline);
    param->add_config_file(file);
    param->parse(nullptr);
    return param;
}

std::string temp_dir()
{
    static std::atomic<int> counter{0};
    const std::string path = root_dir() + "/tmp" + std::to_string(++counter);
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> pending_error_texts()
{
    WZError copy(*get_wzerror());
    std::vector<std::string> texts;
    for (; copy.is_error(); copy.clear_last_error())
        texts.push_back(copy.get_details(WZErrAspectSystem));
    return texts;
}

std::size_t chars_of(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

namespace {

// Numbers as a decimal-comma locale writes them; every other category as
// in POSIX. A plain ASCII character map keeps localedef to a fraction of a
// second.
const char* const C_CommaSource = R"(LC_NUMERIC
decimal_point "<U002C>"
thousands_sep "<U002E>"
grouping 3;3
END LC_NUMERIC
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_COLLATE
copy "POSIX"
END LC_COLLATE
LC_MONETARY
copy "POSIX"
END LC_MONETARY
LC_TIME
copy "POSIX"
END LC_TIME
LC_MESSAGES
copy "POSIX"
END LC_MESSAGES
)";

// Made once per process: true when the locale can be entered.
bool make_comma_locale()
{
    const std::string folder = root_dir() + "/locale";
    QDir().mkpath(QString::fromStdString(folder));
    write_file(folder + "/comma.src", C_CommaSource);
    // localedef warns about the categories left out (and then exits with 1)
    // but writes the locale; whether it can be entered decides.
    const std::string command = "localedef -c -i '" + folder + "/comma.src' -f ANSI_X3.4-1968 '" + folder + "/"
                                + DecimalCommaLocale::name() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1)
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool entered = std::setlocale(LC_ALL, DecimalCommaLocale::name()) != nullptr
                         && std::string(std::localeconv()->decimal_point) == ",";
    std::setlocale(LC_ALL, "C");
    return entered;
}

} // namespace

DecimalCommaLocale::DecimalCommaLocale()
{
    static const bool made = make_comma_locale();
    m_available = made && std::setlocale(LC_ALL, name()) != nullptr;
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::setlocale(LC_ALL, "C");
}

const char* DecimalCommaLocale::skip_reason()
{
    return "no decimal-comma locale: localedef is missing or could not make one";
}

const char* DecimalCommaLocale::name()
{
    return "wz_COMMA";
}

namespace {
// Names the gate's pipe in the environment a worker inherits.
const char* const C_GateVariable = "WZTEST_WORKER_START_GATE";
// The file beside the pipe to which each worker at the gate adds a byte.
std::string reached_path(const std::string& gate)
{
    return gate + ".reached";
}
} // namespace

WorkerStartGate::WorkerStartGate()
    : m_path(temp_dir() + "/worker-gate")
    , m_fd(-1)
{
    // Opened for reading and writing, the pipe neither waits for a reader
    // nor loses the byte that opens it while no worker has it open yet.
    if (::mkfifo(m_path.c_str(), 0600) != 0 || (m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC)) < 0)
        throw std::runtime_error("cannot make the worker's start gate");
    ::setenv(C_GateVariable, m_path.c_str(), 1);
}

WorkerStartGate::~WorkerStartGate()
{
    ::unsetenv(C_GateVariable);
    open();
    ::close(m_fd);
    ::unlink(m_path.c_str());
    ::unlink(reached_path(m_path).c_str());
}

namespace {
// What a worker at the gate reads: go on, or end.
const char C_GoOn = 0;
const char C_End = 1;

// One byte for each worker that may come to the gate: more than a test
// starts, and less than the pipe holds, so that no write waits.
const size_t C_GateBytes = 1024;
} // namespace

void WorkerStartGate::open()
{
    char bytes[C_GateBytes];
    std::memset(bytes, C_GoOn, sizeof(bytes));
    if (!m_open && ::write(m_fd, bytes, sizeof(bytes)) == static_cast<ssize_t>(sizeof(bytes)))
        m_open = true;
}

void WorkerStartGate::refuse()
{
    char bytes[C_GateBytes];
    std::memset(bytes, C_End, sizeof(bytes));
    if (!m_open && ::write(m_fd, bytes, sizeof(bytes)) == static_cast<ssize_t>(sizeof(bytes)))
        m_open = true;
}

int WorkerStartGate::reached() const
{
    struct stat info;
    if (::stat(reached_path(m_path).c_str(), &info) != 0)
        return 0;
    return static_cast<int>(info.st_size);
}

void WorkerStartGate::wait_at_gate()
{
    const char* path = std::getenv(C_GateVariable);
    if (path == nullptr || std::getenv("WZ_SCRIPT_WORKER") == nullptr)
        return;
    const std::string reached = reached_path(path);
    const int counter = ::open(reached.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (counter >= 0) {
        const char one = 1;
        while (::write(counter, &one, 1) < 0 && errno == EINTR) {
        }
        ::close(counter);
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char byte = C_GoOn;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (byte == C_End)
        ::_exit(1);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
    : m_saved()
    , m_savedSignal()
{
    // The signal would end the process; ignored, the write returns EFBIG.
    struct sigaction ignore
    {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &m_savedSignal);
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    struct rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::sigaction(SIGXFSZ, &m_savedSignal, nullptr);
    // The limit also held for the standard streams: sent to a file already
    // past it, a message written meanwhile failed and left the stream failed,
    // so every later test that reads what it prints would see nothing.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

namespace {
std::atomic<int> s_bindingGuards{0};
std::atomic<int> s_brokenBindings{0};
} // namespace

BrokenBindingsExpected::BrokenBindingsExpected()
{
    s_brokenBindings = 0;
    ++s_bindingGuards;
}

BrokenBindingsExpected::~BrokenBindingsExpected()
{
    --s_bindingGuards;
}

int BrokenBindingsExpected::seen() const
{
    return s_brokenBindings;
}

bool BrokenBindingsExpected::take_warning()
{
    if (s_bindingGuards == 0)
        return false;
    ++s_brokenBindings;
    return true;
}

RecordTaker::RecordTaker(When when)
    : WZErrHandler(false, true, false, false)
    , m_when(when)
{
}

int RecordTaker::handle(WZErrDetails& record)
{
    // A location with no ", " is the raiser's alone: nothing appended yet.
    if (m_when == E_OnAppend && record.get_location().find(", ") == std::string::npos)
        return record.get_value();
    ++m_taken;
    return WZErrC_okHandled;
}

namespace {

// The heap counted by HeapPeak: what it holds above its start, and the most.
std::atomic<bool> g_heapCounted{false};
std::atomic<long long> g_heapHeld{0};
std::atomic<long long> g_heapPeak{0};

#if WZ_ADDRESS_SANITIZER
void count_allocation(const volatile void*, size_t size)
{
    if (!g_heapCounted.load(std::memory_order_relaxed))
        return;
    const long long held = g_heapHeld.fetch_add(static_cast<long long>(size), std::memory_order_relaxed)
                           + static_cast<long long>(size);
    long long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (held > peak && !g_heapPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

// Called before the block is released, while the allocator still knows its
// size.
void count_release(const volatile void* block)
{
    if (!g_heapCounted.load(std::memory_order_relaxed))
        return;
    g_heapHeld.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}
#endif

// Installs the hooks, once: they stay for the process (they cannot be taken
// away), and count only while a guard lives. False without them.
bool heap_hooks()
{
#if WZ_ADDRESS_SANITIZER
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&count_allocation, &count_release) != 0;
    return installed;
#else
    return false;
#endif
}

} // namespace

HeapPeak::HeapPeak()
{
    g_heapHeld = 0;
    g_heapPeak = 0;
    g_heapCounted = heap_hooks();
}

HeapPeak::~HeapPeak()
{
    g_heapCounted = false;
}

bool HeapPeak::available()
{
    return heap_hooks();
}

const char* HeapPeak::skip_reason()
{
    return "the heap is counted through AddressSanitizer's allocator hooks, which this build has not";
}

long long HeapPeak::bytes() const
{
    return g_heapPeak.load();
}

} // namespace wztest
