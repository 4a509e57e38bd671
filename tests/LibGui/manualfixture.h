// A manual of our own for the help tests: an application object named
// "WazeloMaths" whose executable lies in a temporary folder, so that its
// documentation folder is that folder's "../Resources/Doc/", filled by the
// test, and whose contact address is the one given. The graphical test
// application is put back afterwards.
#pragma once

#include "LibCore/application/wzapplication.h"
#include "LibCore/help/wzhelp.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>
#include <string>

namespace guitest {

class ScopedManual
{
public:
    explicit ScopedManual(const std::string& email = "")
        : m_root(wztest::temp_dir() + "/manual" + std::to_string(++s_count))
        , m_executable(m_root + "/bin/WazeloMaths")
        , m_argv{&m_executable[0], nullptr}
        , m_appName(QCoreApplication::applicationName())
        , m_appVersion(QCoreApplication::applicationVersion())
    {
        app();
        QDir().mkpath(QString::fromStdString(m_root + "/bin"));
        QDir().mkpath(QString::fromStdString(doc_dir()));
        m_saved = Slot::take();
        // Made with the slot empty, it registers itself.
        m_app = std::make_unique<WZApplication>(1, m_argv, "WazeloMaths", "Wazelo Maths", ".zavozar", "2.0.0", "", "",
                                                "", "", "", "", "", ":/LibGui/images/128/Wazelo.png", email, "", "");
    }
    ~ScopedManual()
    {
        Slot::put(m_saved);
        m_app.reset();
        QCoreApplication::setApplicationName(m_appName);
        QCoreApplication::setApplicationVersion(m_appVersion);
    }
    ScopedManual(const ScopedManual&) = delete;
    ScopedManual& operator=(const ScopedManual&) = delete;

    std::string doc_dir() const { return m_root + "/Resources/Doc/"; }
    void write_page(const std::string& name, const std::string& html) const
    {
        wztest::write_file(doc_dir() + name, html);
    }
    // The shipped pages, copied into this manual's folder.
    void copy_shipped_pages() const
    {
        const QDir shipped(QString(WZTEST_SOURCE_DIR) + "/resources/Doc");
        for (const QString& name : shipped.entryList(QDir::Files)) {
            const QString target = QString::fromStdString(doc_dir()) + name;
            QFile::remove(target);
            QFile::copy(shipped.filePath(name), target);
        }
    }

private:
    // The application slot, emptied and refilled as it was (owned or not).
    struct Slot : WZSingleton<WZApplication>
    {
        struct Held
        {
            WZApplication* object;
            bool managed;
        };
        static Held take()
        {
            const Held held{m_object, m_manageDeletion};
            m_object = nullptr;
            m_manageDeletion = false;
            return held;
        }
        static void put(const Held& held)
        {
            m_object = held.object;
            m_manageDeletion = held.managed;
        }
    };

    static inline int s_count = 0;
    std::string m_root;
    std::string m_executable;
    char* m_argv[2];
    QString m_appName;
    QString m_appVersion;
    Slot::Held m_saved{};
    std::unique_ptr<WZApplication> m_app;
};

// A page with a title and a body.
inline std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>\n";
}

} // namespace guitest
