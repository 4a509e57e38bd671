#pragma once

#include "LibCore/ptrarray/wzsingleton.h"

#include <iosfwd>
#include <string>

class QWidget;

// The user manual: HTML pages in the application's documentation folder.
// A page is addressed by a section, a file name relative to that folder
// ("Running.html"); the empty section is the home page, named after the
// application identifier ("WazeloMaths.html"), which is also the index that
// the viewer's search walks.
//
// The viewer itself is a window of the GUI library, which installs its
// opener at start-up; without one (a program with no windows) start opens
// nothing and still succeeds.
class WZHelp : public WZSingleton<WZHelp>
{
public:
    // Opens a new viewer on page_path with the home page home_path, over
    // parent; returns an error value.
    using ViewerFn = int (*)(const std::string& page_path, const std::string& home_path, QWidget* parent);

    WZHelp();
    ~WZHelp() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // The home page's file path.
    static std::string get_home();
    // The file path of a section's page; nothing checks that it exists.
    static std::string expand_section(const std::string& section);
    // A file path as the local-file URL text that browsers are given and
    // report back ("file:///…"), in UTF-8.
    static std::string file_url(const std::string& path);
    // Opens a new viewer on the section's page beside parent and returns at
    // once (normally WZErrC_ok); the viewer lives on by itself.
    int start(const std::string& section, QWidget* parent);

    // Installs the viewer's opener (nullptr removes it) and returns the one
    // it replaces, so that a test can put that back.
    static ViewerFn set_viewer(ViewerFn open);
};

// The help object, made on first use and owned by its slot.
WZHelp* wzhelp();

std::ostream& operator<<(std::ostream& os, const WZHelp& help);
