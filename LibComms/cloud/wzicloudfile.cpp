/*
 * Presents a database copy on iCloud as a cloud file. Reads, writes and the test for data go to
 * the WZiCloudService singleton under the base's file name, while availability comes from the
 * application's iCloud flag.
 */
#include "LibComms/cloud/wzicloudfile.h"

#include "LibComms/cloud/wzicloudservice.h"
#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"

#include <ostream>

WZiCloudFile::WZiCloudFile()
{
    set_defaults(false);
}

WZiCloudFile::WZiCloudFile(const WZiCloudFile& other)
    : WZCloudFile(other)
{
}

WZiCloudFile::~WZiCloudFile() = default;

WZiCloudFile& WZiCloudFile::operator=(const WZiCloudFile& other)
{
    WZCloudFile::operator=(other);
    return *this;
}

void WZiCloudFile::set_defaults(bool base)
{
    // False, as the constructor passes it, leaves the freshly constructed base alone; true resets
    // it.
    if (base)
        WZCloudFile::set_defaults(true);
}

void WZiCloudFile::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZiCloudFile", out, indent);
    dump.write_heading("Base Class");
    WZCloudFile::dump(dump.get_stream(), indent + 1);
}

bool WZiCloudFile::is_available() const
{
    return WZApplication::has_icloud();
}

bool WZiCloudFile::init_in_progress() const
{
    return WZiCloudService::instance()->icloud_available();
}

bool WZiCloudFile::has_data() const
{
    return WZiCloudService::instance()->has_data(m_fileName);
}

std::string WZiCloudFile::read()
{
    // Starts empty and is returned whatever the fetch reports, so an empty result alone does not
    // tell a failure from a copy without text.
    std::string text;
    (void)WZ_PASS_ON(WZiCloudService::instance()->fetch(m_fileName, text)); // a failed fetch gives no text
    return text;
}

int WZiCloudFile::write(const std::string& text)
{
    const int ret = WZ_PASS_ON(WZiCloudService::instance()->send(m_fileName, text));
    // Warnings are passed to the caller unchanged; any other code is reported as plain success.
    return iswzwarn(ret) ? ret : WZErrC_ok;
}

std::string WZiCloudFile::get_name() const
{
    return "iCloud";
}

std::string WZiCloudFile::debug_info() const
{
    return WZiCloudService::instance()->debug_info();
}
