#include "LibCore/application/wzapplication.h"

#include "LibCore/param/wzparam.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

#include <clocale>

namespace {
std::string first_location(QStandardPaths::StandardLocation kind)
{
    const QStringList locations = QStandardPaths::standardLocations(kind);
    if (locations.isEmpty())
        return std::string();
    std::string path = locations.first().toUtf8().toStdString();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}
}

WZApplication::WZApplication()
    : WZApplication(0, nullptr, "", "", "", "", "", "", "", "", "", "", "", "", "", "", "")
{
}

WZApplication::WZApplication(int argc, char** argv, const std::string& application, const std::string& title,
                             const std::string& extension, const std::string& release, const std::string& tag,
                             const std::string& date, const std::string& description, const std::string& company,
                             const std::string& domain, const std::string& copyright, const std::string& authors,
                             const std::string& logo, const std::string& email, const std::string& web,
                             const std::string& website)
{
    set_defaults(false);
    m_argc = argc;
    m_argv = argv;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr)
        m_executable = argv[0];
    m_application = application;
    m_title = title;
    m_extension = extension;
    m_release = release;
    m_tag = tag;
    m_date = date;
    m_description = description;
    m_company = company;
    m_domain = domain;
    m_copyright = copyright;
    m_authors = authors;
    m_logo = logo;
    m_email = email;
    m_web = web;
    m_website = website;
    register_instance(this, false);
    // The standard locations follow the Qt application and organisation
    // names; an empty identity leaves Qt's own names in place.
    if (!m_application.empty())
        QCoreApplication::setApplicationName(qt_text(m_application));
    if (!m_release.empty())
        QCoreApplication::setApplicationVersion(qt_text(m_release));
    if (!m_company.empty())
        QCoreApplication::setOrganizationName(qt_text(m_company));
    if (!m_domain.empty())
        QCoreApplication::setOrganizationDomain(qt_text(m_domain));
}

WZApplication::~WZApplication()
{
    if (get_instance() == this)
        m_object = nullptr;
}

void WZApplication::set_defaults(bool)
{
    m_argc = 0;
    m_argv = nullptr;
    m_executable.clear();
    m_application.clear();
    m_title.clear();
    m_extension.clear();
    m_release.clear();
    m_tag.clear();
    m_date.clear();
    m_description.clear();
    m_company.clear();
    m_domain.clear();
    m_copyright.clear();
    m_authors.clear();
    m_logo.clear();
    m_email.clear();
    m_web.clear();
    m_website.clear();
}

void WZApplication::set_application(const std::string& application)
{
    m_application = application;
    if (!m_application.empty())
        QCoreApplication::setApplicationName(qt_text(m_application));
}

const std::string WZApplication::C_CloudHostNameTag = "CloudHostName";

std::string WZApplication::get_hostname()
{
    const std::string configured = wzparam()->get_system_value(C_CloudHostNameTag);
    if (!configured.empty())
        return configured;
    return QSysInfo::machineHostName().toUtf8().toStdString();
}

std::string WZApplication::get_config_dir() const
{
    return first_location(QStandardPaths::ConfigLocation);
}

std::string WZApplication::get_data_dir() const
{
    return first_location(QStandardPaths::AppDataLocation);
}

std::string WZApplication::get_cache_dir() const
{
    return first_location(QStandardPaths::CacheLocation);
}

std::string WZApplication::get_error_log() const
{
    return get_cache_dir() + "/" + m_application + "_error.log";
}

WZApplication* wzapplication()
{
    if (WZApplication::get_instance() == nullptr) {
        WZApplication* application = new WZApplication();
        WZApplication::register_instance(application, true);  // no effect: it registered itself
    }
    return WZApplication::get_instance();
}

bool has_wzapplicationqt()
{
    // The widget application object does not exist yet.
    return false;
}

void WZApplication::use_c_numbers()
{
    std::setlocale(LC_NUMERIC, "C");
}
