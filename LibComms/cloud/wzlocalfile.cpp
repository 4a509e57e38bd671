/*
 * Forwards the work on one database file to the shared WZLocalService, adding no state to the base
 * class, whose m_fileName tells the service which file is meant.
 */
#include "LibComms/cloud/wzlocalfile.h"

#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <ostream>

WZLocalFile::WZLocalFile(const std::string& name)
{
    // False leaves the base part as its own constructor made it.
    set_defaults(false);
    set_filename(wz_filename(name));
}

WZLocalFile::WZLocalFile(const WZLocalFile& other)
    : WZCloudFile(other)
{
}

WZLocalFile::~WZLocalFile() = default;

WZLocalFile& WZLocalFile::operator=(const WZLocalFile& other)
{
    WZCloudFile::operator=(other);
    return *this;
}

void WZLocalFile::set_defaults(bool base)
{
    if (base)
        WZCloudFile::set_defaults(true);
}

void WZLocalFile::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZLocalFile", out, indent);
    dump.write_heading("Base Class");
    WZCloudFile::dump(dump.get_stream(), indent + 1);
}

bool WZLocalFile::is_available() const
{
    // The folder is looked up anew at each call, so the answer can change while the program runs.
    return WZApplication::has_cloudshare() && WZLocalService::has_syncdir();
}

bool WZLocalFile::init_in_progress() const
{
    return false;
}

bool WZLocalFile::has_data() const
{
    return WZLocalService::instance()->has_data(m_fileName);
}

// The text alone does not tell a failed fetch from an empty file.
std::string WZLocalFile::read()
{
    std::string text;
    (void)WZ_PASS_ON(WZLocalService::instance()->fetch(m_fileName, text)); // a failed fetch gives no text
    return text;
}

// Without an existing share folder send() refuses with a warning, which the caller gets; results
// that are no warning become WZErrC_ok.
int WZLocalFile::write(const std::string& text)
{
    const int ret = WZ_PASS_ON(WZLocalService::instance()->send(m_fileName, text));
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

std::string WZLocalFile::get_name() const
{
    return "File: " + m_fileName;
}

std::string WZLocalFile::debug_info() const
{
    return WZLocalService::instance()->debug_info();
}

// The service is shared by all local files, so the caller must not delete it.
WZCloudService* WZLocalFile::service() const
{
    return WZLocalService::instance();
}
