#pragma once

#include "LibGui/qt/wzapplicationqt.h"

#include <string>

class MathsMainQt;

// The application object of Wazelo Maths: its identity, the database file
// named on the command line or in the configuration file, and the last
// start-up step: the cloud services, the maths database and its window.
class AppMaths : public WZApplicationQt
{
    Q_OBJECT

public:
    // The program's identity, kept here only.
    static const char* const C_Application;
    static const char* const C_Title;
    static const char* const C_Release;
    static const char* const C_Tag;
    static const char* const C_Date;
    static const char* const C_Description;
    static const char* const C_Company;
    static const char* const C_Domain;
    static const char* const C_Copyright;
    static const char* const C_Authors;
    static const char* const C_Logo;
    static const char* const C_Email;
    static const char* const C_Web;
    static const char* const C_Website;

    AppMaths(int argc, char** argv, WZQtApp& app);
    ~AppMaths() override;
    void set_defaults(bool all);
    void dump(std::ostream& os, int indent) const override;

    int load_file(const std::string& file) override;
    int parameters(WZParam& param, WZParamCmdLine& cmdline, WZParamFile& config) override;
    int run() override;

    const std::string& get_maths_db() const { return m_mathsDB; }
    MathsMainQt* get_main_window() const { return m_mainWindow; }

private:
    std::string m_mathsDB;
    MathsMainQt* m_mainWindow; // deletes itself when closed
};
