/*
 * Runs one database through the pull, save and push steps of its update cycle, and works out which
 * file a window opens. An instance holds just a reference to its database and a pause flag; the
 * sync work itself is done by calls on the database. The file choice is static: get_filename asks
 * the installed recent loader and falls back to get_default_filename, which builds a path from the
 * application's data folder, name and extension. Exporting or importing a paste buffer does
 * nothing here and returns WZErrC_ok.
 */
#include "LibDatabase/db/wzdbmanager.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/db/wzdatabase.h"

const std::string WZDBManager::C_AutoSave = "AutoSave";
const std::string WZDBManager::C_Backups = "Backups";
const std::string WZDBManager::C_CompSeparator = ",.-;:/";

namespace {

// The application's own lists, read from the settings store.
int load_recent_from_application(std::vector<std::string>& session, std::vector<std::string>& recent)
{
    WZApplication* app = wzapplication();
    const int loaded = WZ_PASS_ON(app->load_recent());
    session = app->get_session();
    recent = app->get_recent_files();
    return loaded;
}

// One pointer for the whole process, shared by all managers. It is never null, as
// set_recent_loader puts this default back when given null, so get_filename calls it unchecked.
WZDBManager::RecentLoader s_recentLoader = &load_recent_from_application;

std::string data_dir_created()
{
    const std::string dir = wzapplication()->get_data_dir();
    try {
        (void)wz_create_dir(dir, true);
    } catch (WZErrDetails&) {
        // Not looked at: opening the file reports what is wrong.
    }
    return dir;
}

} // namespace

WZDBManager::WZDBManager(WZDatabase& db)
    : m_db(db)
{
    set_defaults(false);
}

WZDBManager::WZDBManager(const WZDBManager& other)
    : m_db(other.m_db)
{
    // Gives the flag a value before the assignment below copies over it; the database was bound
    // above, since a reference cannot be bound later.
    set_defaults(false);
    *this = other;
}

WZDBManager::~WZDBManager() = default;

WZDBManager& WZDBManager::operator=(const WZDBManager& other)
{
    // The flag alone is copied: this manager stays on its own database.
    m_pauseUpdate = other.m_pauseUpdate;
    return *this;
}

bool WZDBManager::operator==(const WZDBManager& other) const
{
    // The databases are not compared, so managers of two different databases are equal when their
    // flags are.
    return m_pauseUpdate == other.m_pauseUpdate;
}

void WZDBManager::set_defaults(bool)
{
    m_pauseUpdate = false;
}

int WZDBManager::pull_step()
{
    if (!m_db.is_loaded())
        return WZErrC_ok;
    return WZ_PASS_ON(m_db.pull_all(/*allowReplace=*/!m_db.needs_save()));
}

int WZDBManager::do_autosave(bool final)
{
    bool push = false;
    bool validate = false;
    if (autosave_due(final, push, validate))
        WZ_RETURN_ON_WARN(m_db.save(push, /*includeManual=*/false, validate));
    return WZErrC_ok;
}

// With autosave on and unsaved changes, a periodic call gives push true and validate false, a
// final one push false and validate true. A push left due gives push true and validate false.
bool WZDBManager::autosave_due(bool final, bool& push, bool& validate)
{
    if (!m_db.is_loaded())
        return false;
    if (m_db.get_autosave() && m_db.needs_save()) {
        push = !final;
        validate = final;
        return true;
    }
    // A push left due goes as soon as it can: an open window would
    // otherwise keep it until the next change. What is pushed is saved
    // already, so this needs no autosave.
    push = true;
    // Both flags are set here even when the answer is false, so a caller may use them only after
    // true. A final call does not ask about the retry at all.
    validate = false;
    return !final && m_db.push_retry_due(/*includeManual=*/false, /*afterWait=*/true);
}

void WZDBManager::pause_periodic_update(bool pause)
{
    // pull_step and do_autosave do not look at this flag; a caller that wants them held back has
    // to ask get_pause_update.
    m_pauseUpdate = pause;
    m_db.pause_background(pause);
}

// With application App and extension txt, an empty name gives App.txt and "notes" gives notes.txt,
// both in the data folder, while "notes.db" keeps its own extension. An absolute path stays where
// it is and gains the extension if it has none.
std::string WZDBManager::get_default_filename(const std::string& name)
{
    WZApplication* app = wzapplication();
    std::string result;
    if (name.empty()) {
        result = data_dir_created() + "/" + app->get_application();
    } else if (!wz_is_absolute_path(name)) {
        result = data_dir_created() + "/" + name;
        if (!wz_extension(name).empty())
            return result;
    } else {
        result = name;
        if (!wz_extension(name).empty())
            return result;
    }
    const std::string& extension = app->get_extension();
    // The application may give its extension with or without the dot; "txt" and ".txt" end in the
    // same file name.
    if (extension.empty() || extension[0] != '.')
        result += ".";
    return result + extension;
}

void WZDBManager::set_recent_loader(RecentLoader loader)
{
    s_recentLoader = loader ? loader : &load_recent_from_application;
}

bool WZDBManager::get_filename(std::string& name, const std::string& defaultName, bool relocate)
{
    (void)relocate; // relocating a missing recent file into the data folder applies on iOS only
    std::vector<std::string> session;
    std::vector<std::string> recent;
    // A failure stays pending for the caller to show; the file is still
    // chosen from what could be read, else the default.
    (void)WZ_CATCH_VALUE(s_recentLoader(session, recent));
    // A name passed in wins, then the first session file, then the first recent one. The lists are
    // loaded even when a name was given.
    std::string chosen = name;
    if (chosen.empty())
        chosen = !session.empty() ? session.front() : !recent.empty() ? recent.front() : std::string();
    if (!chosen.empty()) {
        name = chosen;
        return false;
    }
    name = get_default_filename(defaultName);
    return true;
}

std::string WZDBManager::default_paste_buffer() const
{
    return wzapplication()->get_application() + "Buffer";
}

int WZDBManager::export_paste_buffer(const std::string&) const
{
    return WZErrC_ok;
}

int WZDBManager::import_paste_buffer(const std::string&, bool)
{
    return WZErrC_ok;
}

bool WZDBManager::paste_buffer_available(const std::string&) const
{
    return false;
}

bool WZDBManager::needs_push() const
{
    return m_db.needs_push();
}

bool WZDBManager::has_cloud() const
{
    return m_db.get_nexternals() > 0;
}

const std::string& WZDBManager::get_dbname() const
{
    return m_db.get_filename();
}

void WZDBManager::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBManager", os, indent);
    d.add_entry("m_pauseUpdate", m_pauseUpdate ? "1" : "0");
}

// Goes through the virtual dump, so a derived manager prints its own form.
std::ostream& operator<<(std::ostream& os, const WZDBManager& manager)
{
    manager.dump(os, 0);
    return os;
}
