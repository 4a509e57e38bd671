#include "LibDatabase/qt/wzdbmanagerqt.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbmanager.h"
#include "LibGui/qt/wzapplicationqt.h"

WZDBManagerQt::WZDBManagerQt(WZDatabase& db, QWidget* parent)
    : WZMainWindowQt(parent)
    , m_db(db)
    , m_newWindowFlag(false)
    , m_periodicMs(0)
    , m_fullMs(0)
    , m_id(-1)
{
    if (has_wzapplicationqt())
        wzapplicationqt()->add_window(this);
}

WZDBManagerQt::~WZDBManagerQt()
{
    if (has_wzapplicationqt())
        wzapplicationqt()->remove_window(this);
}

int WZDBManagerQt::start(const std::string& file, bool newWindowFlag, int periodicMs, int fullMs,
                         const std::string& defaultName, int id)
{
    m_newWindowFlag = newWindowFlag;
    m_periodicMs = periodicMs;
    m_fullMs = fullMs;
    m_id = id;
    m_defaultName = defaultName;
    // The first document is the application's own file in the data folder;
    // defaultName is what File New proposes.
    m_filename = file;
    WZDBManager::get_filename(m_filename, "", false);
    const int shown = WZ_PASS_ON(show_dialog());
    if (iswzwarn(shown))
        return shown;
    return WZErrC_ok;
}

bool WZDBManagerQt::is_loaded() const
{
    return m_db.is_loaded();
}

int WZDBManagerQt::url_called(const std::string&, const std::string&, const WZTagValue&)
{
    return WZErrC_ok;
}
