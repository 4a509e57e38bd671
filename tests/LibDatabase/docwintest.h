// Helpers of the document-window tests: the graphical application object,
// a document on a fresh file, a window whose hooks can be made to fail,
// and an answerer for the window's question boxes.
#pragma once

#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/qt/wzapplicationqt.h"
#include "tests/LibGui/shownerrors.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace docwin {

class TestAppQt : public WZApplicationQt
{
public:
    explicit TestAppQt(WZQtApp& app);
    int load_file(const std::string&) override { return WZErrC_ok; }
};

// The registered graphical application ("DocWin", ".zavozar"), made on
// first use with a parameter store on a fresh configuration file; every
// call forgets the recent files and the settings of earlier tests.
TestAppQt& app();

// A database that records the level of every recalculation.
class CountingDB : public WZDatabase
{
public:
    CountingDB()
        : WZDatabase("DocWin")
    {
    }
    int recalculate(E_RecalcLevel level) override
    {
        m_levels.push_back(level);
        return WZDatabase::recalculate(level);
    }
    std::vector<int> m_levels;
};

// A document window whose calculation hook fails while m_fail is set.
class TestWindow : public WZDBManagerQt
{
public:
    explicit TestWindow(WZDatabase& db)
        : WZDBManagerQt(db, nullptr)
    {
    }
    int update_calcs() override;
    int display_started() override
    {
        ++m_started;
        return WZErrC_ok;
    }
    bool m_fail = false;
    int m_started = 0;
};

// Loads (creating) the document at path: journal kept and replayed.
int load(WZDatabase& db, const std::string& path);

// A fresh document path in a folder of its own; with no name, a file name
// no other document of the process has.
std::string fresh_doc(const std::string& name = "");

// The error dialog stays closed for the life of the guard; what was
// pending is cleared at both ends.
class QuietErrors
{
public:
    QuietErrors();
    ~QuietErrors();

private:
    bool m_saved;
};

// For its life the error dialogs are "shown" inside a QuietErrors guard:
// their user texts, and whether OK would end the program, recorded
// (guitest::ShownErrors) instead of the quiet handling.
class ToldErrors
{
public:
    ToldErrors() { get_wzerror()->set_errorui(true); }
    ~ToldErrors() { get_wzerror()->set_errorui(false); }
    ToldErrors(const ToldErrors&) = delete;
    ToldErrors& operator=(const ToldErrors&) = delete;
    // Every text told, a line each.
    std::string all() const
    {
        std::string told;
        for (const std::string& text : guitest::ShownErrors::texts())
            told += text + "\n";
        return told;
    }

private:
    guitest::ShownErrors m_shown;
};

// Answers the next modal question box by pressing the button whose label
// starts with `label`, keeping its title and message; given several labels,
// the boxes that open one after another, the n-th with the n-th label.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(const std::string& label);
    explicit BoxAnswerer(std::vector<std::string> labels);
    ~BoxAnswerer();
    // The first box's.
    std::string m_title;
    std::string m_message;
    std::vector<std::string> m_buttons;
    bool m_seen = false;
    // Every box's title, in order.
    std::vector<std::string> m_titles;

private:
    std::vector<std::string> m_labels;
    QTimer m_timer;
};

} // namespace docwin
