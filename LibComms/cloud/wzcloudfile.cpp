/*
 * Gives the behaviour of a handle whose kind has no folder service: available, idle, without data,
 * and with writes that report ok and store nothing. A kind overrides the virtual methods it needs.
 * read_from, reject, accept and the queries for unread copies go through service(), so a kind that
 * returns a service there gets them for the copies of m_fileName.
 */
#include "LibComms/cloud/wzcloudfile.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <ostream>

WZCloudFile::WZCloudFile()
{
    set_defaults(false);
}

WZCloudFile::WZCloudFile(const WZCloudFile& other)
    : m_fileName(other.m_fileName)
{
}

WZCloudFile::~WZCloudFile() = default;

WZCloudFile& WZCloudFile::operator=(const WZCloudFile& other)
{
    m_fileName = other.m_fileName;
    return *this;
}

bool WZCloudFile::operator==(const WZCloudFile& other) const
{
    return m_fileName == other.m_fileName;
}

void WZCloudFile::set_defaults(bool)
{
    m_fileName.clear();
}

void WZCloudFile::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCloudFile", out, indent);
    dump.add_entry("m_fileName", m_fileName);
}

void WZCloudFile::set_filename(const std::string& name)
{
    // "C:\data\home.db" and "/srv/home.db" both become "home.db", the name by which the service is
    // asked for copies.
    m_fileName = wz_filename(name);
}

bool WZCloudFile::is_available() const
{
    return true;
}

bool WZCloudFile::download_in_progress() const
{
    return false;
}

bool WZCloudFile::upload_in_progress() const
{
    return false;
}

bool WZCloudFile::init_in_progress() const
{
    return false;
}

bool WZCloudFile::push_waits() const
{
    // A kind that overrides only download_in_progress gets a matching answer here through the
    // virtual call.
    return download_in_progress();
}

bool WZCloudFile::has_data() const
{
    return false;
}

std::string WZCloudFile::read()
{
    return std::string();
}

std::string WZCloudFile::read_from(std::string& host)
{
    // Cleared first, so a caller's old host name cannot pass for the source of text that comes
    // from read().
    host.clear();
    WZCloudService* folder = service();
    if (folder == nullptr)
        return read();
    std::string text;
    (void)WZ_PASS_ON(folder->fetch_from(m_fileName, text, host)); // a failed fetch gives no text
    return text;
}

void WZCloudFile::reject(const std::string& host, const std::string& why, bool told)
{
    // Without a service there is no copy to refuse, and the call does nothing.
    if (WZCloudService* folder = service())
        folder->reject_copy(m_fileName, host, why, told);
}

void WZCloudFile::accept(const std::string& host)
{
    if (WZCloudService* folder = service())
        folder->accept_copy(m_fileName, host);
}

std::vector<std::pair<std::string, std::string>> WZCloudFile::take_untold_copies()
{
    WZCloudService* folder = service();
    return folder != nullptr ? folder->take_untold_copies(m_fileName)
                             : std::vector<std::pair<std::string, std::string>>();
}

bool WZCloudFile::has_unread_copy() const
{
    WZCloudService* folder = service();
    return folder != nullptr && folder->has_unread_copy(m_fileName);
}

int WZCloudFile::write(const std::string&)
{
    return WZErrC_ok;
}

std::string WZCloudFile::get_name() const
{
    return "???";
}

std::string WZCloudFile::debug_info() const
{
    return "???";
}

WZCloudService* WZCloudFile::service() const
{
    return nullptr;
}

int WZCloudFile::get_state() const
{
    // The order decides when several apply: a download running beside an upload gives
    // E_Downloading, and an unavailable handle hides both.
    if (!is_available())
        return E_Unavailable;
    if (init_in_progress())
        return E_Initialising;
    if (download_in_progress())
        return E_Downloading;
    if (upload_in_progress())
        return E_Uploading;
    return E_Ready;
}

std::ostream& operator<<(std::ostream& out, const WZCloudFile& file)
{
    file.dump(out, 0);
    return out;
}
