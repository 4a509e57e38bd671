#pragma once

#include <ostream>
#include <string>

class WZActionParam;
class WZId;

// Base of an application's action manager: it decides whether a command
// (a tag) is available for an object, and carries commands out. The window
// library's action mapper asks it about menu and tool-bar actions, and a
// database hands it a script's window calls (WZGuiCall). It needs no Qt, so
// the headless database engine can hold one without the window library.
class WZActionMgr
{
public:
    WZActionMgr();
    WZActionMgr(const WZActionMgr& other);
    virtual ~WZActionMgr();
    WZActionMgr& operator=(const WZActionMgr& other);
    // Managers have no state of their own: any two compare equal.
    bool operator==(const WZActionMgr& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Whether the command tag can run on the object id with param; when it
    // cannot, reason says why. The base answers false with "Nothing
    // derived from WZActionMgr".
    virtual bool is_available(const std::string& tag, const WZId& id, const WZActionParam& param,
                              std::string& reason) const;
    // Carries out a command. The meaning of the five texts is the derived
    // manager's: a script's window call passes the script's name as tag, an
    // id of -1/-1/-1, then its command and four parameters. The base does
    // nothing and returns WZErrC_ok.
    virtual int run_command(const std::string& tag, const WZId& id, const std::string& text1, const std::string& text2,
                            const std::string& text3, const std::string& text4, const std::string& text5);
};

std::ostream& operator<<(std::ostream& os, const WZActionMgr& manager);
