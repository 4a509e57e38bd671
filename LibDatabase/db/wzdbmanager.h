#pragma once

#include <ostream>
#include <string>
#include <vector>

class WZDatabase;

// The part of a document window that needs no window toolkit: bound to one
// database, it runs the sync steps of the update cycle, autosaves it, names
// the file a window opens when given none and the application's default
// file, and tells whether there is anything to push to the external copies.
//
// The update cycle's sync, in its order (a window and a program without
// one alike): pull_step at the start of the cycle, then the recalculation,
// then do_autosave when the user is idle, which saves and pushes, or
// makes a push that was left due.
class WZDBManager
{
public:
    static const std::string C_AutoSave;
    static const std::string C_Backups;
    // The characters that separate the components of a name; nothing reads
    // them yet.
    static const std::string C_CompSeparator;
    // Scheme ids of the database's own notifications, and the id parts of
    // its items: a note is (-C_NotifyNotes, index, -1).
    static constexpr int C_NotifySystem = 1000;
    static constexpr int C_NotifyNotes = 1001;
    static constexpr int C_DBCheckFailed = -100;
    static constexpr int C_SpecParseError = -101;
    static constexpr int C_ScriptError = -102;

    // Reads the last session's files and the recent files, most recent
    // first; returns an error value. By default the application object
    // reads them (WZApplication::load_recent); tests install their own.
    typedef int (*RecentLoader)(std::vector<std::string>& session, std::vector<std::string>& recent);

    explicit WZDBManager(WZDatabase& db);
    WZDBManager(const WZDBManager& other);
    virtual ~WZDBManager();
    virtual void dump(std::ostream& os, int indent) const;

    WZDBManager& operator=(const WZDBManager& other);
    bool operator==(const WZDBManager& other) const;
    void set_defaults(bool all);

    // Pulls every external copy: a replace only without unsaved changes,
    // nothing while an object is edited (its edit is neither replaced nor
    // merged under it); the database's sync_state then tells whether the
    // data changed.
    int pull_step();
    // Saves what needs saving when autosave is on: with a push, except for
    // the final save of a session (verified, the push left due). With
    // nothing to save, a push left due that can go now is made (see
    // WZDatabase::push_retry_due), also with autosave off; not by a final
    // save.
    int do_autosave(bool final);
    // The save do_autosave makes now: false for none, else true with how.
    bool autosave_due(bool final, bool& push, bool& validate);
    void pause_periodic_update(bool pause);
    bool get_pause_update() const { return m_pauseUpdate; }

    static std::string get_default_filename(const std::string& name);
    // Fills name with the file a window opens and returns true when that is
    // the default file. When the recent files cannot be loaded the warning
    // stays pending and the choice goes on with what remains.
    static bool get_filename(std::string& name, const std::string& defaultName, bool relocate);
    static void set_recent_loader(RecentLoader loader);

    std::string default_paste_buffer() const;
    int export_paste_buffer(const std::string& bufferName) const;
    int import_paste_buffer(const std::string& bufferName, bool flag);
    bool paste_buffer_available(const std::string& bufferName) const;

    bool needs_push() const;
    bool has_cloud() const;
    const std::string& get_dbname() const;

private:
    WZDatabase& m_db;
    bool m_pauseUpdate;
};

std::ostream& operator<<(std::ostream& os, const WZDBManager& manager);
