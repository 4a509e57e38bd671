/*
 * Lets callers use one object whatever kind of synchronised folder is chosen. set_file picks the
 * kind and creates the handle, which the instance owns; the other calls are passed to that handle,
 * or through it to its folder service. While no kind with a handle is set, m_cloudFile is null and
 * calls fall back to a plain answer such as unavailable, no data or an empty list.
 */
#include "LibComms/cloud/wzcloudinstance.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzgcloudfile.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzlocalfile.h"
#include "LibComms/cloud/wzlocalservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wznumber.h"

#include <ostream>

namespace {
const std::string C_NoHandle = "???";
} // namespace

WZCloudInstance::WZCloudInstance()
    : m_cloudFile(nullptr)
{
    set_defaults(false);
}

WZCloudInstance::WZCloudInstance(const WZCloudInstance& other)
    : m_cloudFile(nullptr)
{
    // Sets the type to E_None first, because set_file compares against it: only a differing type
    // makes it create a handle for this copy.
    set_defaults(false);
    *this = other;
}

WZCloudInstance::~WZCloudInstance()
{
    delete m_cloudFile;
}

WZCloudInstance& WZCloudInstance::operator=(const WZCloudInstance& other)
{
    // Builds a handle of its own from type and name, since with a shared pointer both destructors
    // would delete it. State held in the other's handle is not carried over.
    if (this != &other)
        (void)set_file(other.m_fileType, other.m_fileName);
    return *this;
}

bool WZCloudInstance::operator==(const WZCloudInstance& other) const
{
    return m_fileType == other.m_fileType && m_fileName == other.m_fileName;
}

void WZCloudInstance::set_defaults(bool)
{
    m_fileType = E_None;
    m_fileName.clear();
}

void WZCloudInstance::dump(std::ostream& out, int indent) const
{
    WZDump dump("WZCloudInstance", out, indent);
    dump.add_entry("m_fileType", wz_int_to_string(m_fileType));
    dump.add_entry("m_fileName", m_fileName);
}

int WZCloudInstance::set_file(E_FileType type, const std::string& name)
{
    // Runs only on a change of kind: a new name for the same kind keeps the handle and what it
    // holds.
    if (type != m_fileType) {
        delete m_cloudFile;
        // Null before anything new is made, so types without a handle end with none, and an
        // exception below cannot leave a deleted pointer to be deleted again.
        m_cloudFile = nullptr;
        m_fileType = type;
        if (type == E_SharedFolder) {
            WZLocalService::instance();
            m_cloudFile = new WZLocalFile();
        } else if (type == E_WebDrive) {
            WZGCloudService::instance();
            m_cloudFile = new WZGCloudFile();
        }
    }
    // The name is kept here as given, while WZCloudFile::set_filename cuts it to its base name.
    m_fileName = name;
    if (m_cloudFile != nullptr)
        m_cloudFile->set_filename(name);
    return WZErrC_ok;
}

void WZCloudInstance::set_filename(const std::string& name)
{
    if (m_cloudFile != nullptr)
        m_cloudFile->set_filename(name);
}

bool WZCloudInstance::is_available() const
{
    return m_cloudFile != nullptr && m_cloudFile->is_available();
}

bool WZCloudInstance::download_in_progress() const
{
    return m_cloudFile != nullptr && m_cloudFile->download_in_progress();
}

bool WZCloudInstance::upload_in_progress() const
{
    return m_cloudFile != nullptr && m_cloudFile->upload_in_progress();
}

bool WZCloudInstance::init_in_progress() const
{
    return m_cloudFile != nullptr && m_cloudFile->init_in_progress();
}

bool WZCloudInstance::push_refused() const
{
    return m_cloudFile != nullptr && m_cloudFile->push_refused();
}

void WZCloudInstance::retry_push()
{
    if (m_cloudFile != nullptr)
        m_cloudFile->retry_push();
}

bool WZCloudInstance::push_waits() const
{
    return m_cloudFile != nullptr && m_cloudFile->push_waits();
}

int WZCloudInstance::get_state() const
{
    return m_cloudFile != nullptr ? m_cloudFile->get_state() : static_cast<int>(WZCloudFile::E_Unavailable);
}

bool WZCloudInstance::has_new_data() const
{
    return m_cloudFile != nullptr && m_cloudFile->has_data();
}

std::string WZCloudInstance::read()
{
    return m_cloudFile != nullptr ? m_cloudFile->read() : std::string();
}

std::string WZCloudInstance::read(std::string& host)
{
    // Emptied here too: with no handle read_from does not run, and the caller's old value would
    // stay.
    host.clear();
    return m_cloudFile != nullptr ? m_cloudFile->read_from(host) : std::string();
}

void WZCloudInstance::reject(const std::string& host, const std::string& why, bool told)
{
    if (m_cloudFile != nullptr)
        m_cloudFile->reject(host, why, told);
}

void WZCloudInstance::accept(const std::string& host)
{
    if (m_cloudFile != nullptr)
        m_cloudFile->accept(host);
}

std::vector<std::pair<std::string, std::string>> WZCloudInstance::take_untold_copies()
{
    return m_cloudFile != nullptr ? m_cloudFile->take_untold_copies()
                                  : std::vector<std::pair<std::string, std::string>>();
}

bool WZCloudInstance::has_unread_copy() const
{
    return m_cloudFile != nullptr && m_cloudFile->has_unread_copy();
}

int WZCloudInstance::write(const std::string& text)
{
    // With no handle the answer is ok as well, so ok alone does not prove that anything was
    // stored.
    return m_cloudFile != nullptr ? m_cloudFile->write(text) : WZErrC_ok;
}

std::string WZCloudInstance::get_name() const
{
    return m_cloudFile != nullptr ? m_cloudFile->get_name() : C_NoHandle;
}

std::string WZCloudInstance::debug_info() const
{
    return m_cloudFile != nullptr ? m_cloudFile->debug_info() : C_NoHandle;
}

int WZCloudInstance::lists_copy(const std::string& host) const
{
    WZCloudService* service = m_cloudFile != nullptr ? m_cloudFile->service() : nullptr;
    // Asks by the handle's name, not by m_fileName, which may carry a path. Here -1 stands for no
    // service to ask.
    return service != nullptr ? service->lists_copy(m_cloudFile->get_filename(), host) : -1;
}

std::vector<std::string> WZCloudInstance::file_list() const
{
    WZCloudService* service = m_cloudFile != nullptr ? m_cloudFile->service() : nullptr;
    return service != nullptr ? service->file_list() : std::vector<std::string>();
}

WZReferenceClock* WZCloudInstance::reference_clock() const
{
    WZCloudService* service = m_cloudFile != nullptr ? m_cloudFile->service() : nullptr;
    // The clock belongs to the service, so the caller must not delete it and has to test for null.
    return service != nullptr ? &service->reference_clock() : nullptr;
}

WZCloudInstance::E_FileType WZCloudInstance::to_file_type(int type)
{
    // Checks a plain number before it becomes an enum: a value that is none of the three gives
    // E_None, for which set_file makes no handle.
    switch (type) {
    case E_WebDrive:
    case E_ICloud:
    case E_SharedFolder:
        return static_cast<E_FileType>(type);
    default:
        return E_None;
    }
}

bool WZCloudInstance::filename_based(int type)
{
    return type == E_WebDrive || type == E_ICloud;
}

void WZCloudInstance::refresh_cloud()
{
}

std::ostream& operator<<(std::ostream& out, const WZCloudInstance& instance)
{
    instance.dump(out, 0);
    return out;
}
