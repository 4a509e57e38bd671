#pragma once

#include "LibGui/qt/wzmainwindowqt.h"

#include <string>

class WZDatabase;

// The document main window. So far it joins the application's window list,
// picks the file it is to open and shows itself; loading comes later.
class WZDBManagerQt : public WZMainWindowQt
{
    Q_OBJECT

public:
    explicit WZDBManagerQt(WZDatabase& db, QWidget* parent = nullptr);
    ~WZDBManagerQt() override;

    // Chooses the file (file, else the first of the last session or the
    // recent files, else the data folder, "/", the application identifier
    // and the extension), shows the window; returns a warning or throws.
    // defaultName is the name File New proposes.
    int start(const std::string& file, bool newWindowFlag, int periodicMs, int fullMs, const std::string& defaultName,
              int id);
    int get_id() const override { return m_id; }
    bool is_loaded() const override;
    int url_called(const std::string& command, const std::string& argument, const WZTagValue& tags) override;

    WZDatabase& get_db() const { return m_db; }
    // The file start chose.
    const std::string& get_filename() const { return m_filename; }
    const std::string& get_default_name() const { return m_defaultName; }
    int get_periodic_ms() const { return m_periodicMs; }
    int get_full_ms() const { return m_fullMs; }
    bool get_new_window_flag() const { return m_newWindowFlag; }

private:
    WZDatabase& m_db;
    std::string m_filename;
    std::string m_defaultName;
    bool m_newWindowFlag;
    int m_periodicMs;
    int m_fullMs;
    int m_id;
};
