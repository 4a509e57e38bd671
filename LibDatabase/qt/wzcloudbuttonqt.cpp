#include "LibDatabase/qt/wzcloudbuttonqt.h"

#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzmessageboxqt.h"

namespace {

// The cloud states of a database: initialising, unavailable, downloading,
// uploading, ready.
enum CloudState { C_Init = 0, C_Unavailable = 1, C_Downloading = 2, C_Uploading = 3, C_Ready = 4 };

// One state for all the database's copies; ready without any.
int cloud_state(const WZDatabase& db)
{
    return db.get_cloud_state();
}

} // namespace

WZCloudButtonQt::WZCloudButtonQt(WZDBManagerQt* window, QWidget* parent)
    : QPushButton(parent)
    , m_window(window)
    , m_needsPush(false)
{
    set_defaults(false);
    update_state();
}

WZCloudButtonQt::~WZCloudButtonQt() = default;

void WZCloudButtonQt::set_defaults(bool)
{
    m_ok = QIcon(":/LibGui/images/32/CloudOK.png");
    m_push = QIcon(":/LibGui/images/32/CloudPush.png");
    m_up = QIcon(":/LibGui/images/32/CloudUp.png");
    m_down = QIcon(":/LibGui/images/32/CloudDown.png");
    m_init = QIcon(":/LibGui/images/32/CloudInit.png");
    m_off = QIcon(":/LibGui/images/32/CloudOff.png");
    connect(this, &QPushButton::clicked, this, &WZCloudButtonQt::push);
    if (m_window != nullptr)
        connect(m_window, &WZDBManagerQt::push_state_changed, this, &WZCloudButtonQt::update_state);
    if (WZWindow::has_gdrive() && WZGoogleService::instance() != nullptr)
        connect(WZGoogleService::instance(), &WZGoogleService::state_changed, this, &WZCloudButtonQt::update_state);
    const bool mobile = WZWindow::is_mobile();
    const int side = mobile ? 30 : 24;
    setIconSize(QSize(side, side));
    setFixedSize(mobile ? QSize(side + 12, side + 10) : QSize(side + 4, side + 4));
    setIcon(m_ok);
    setFlat(true);
}

void WZCloudButtonQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCloudButtonQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZCloudButtonQt& button)
{
    button.dump(os, 0);
    return os;
}

void WZCloudButtonQt::update_state()
{
    if (m_window == nullptr)
        return;
    if (!m_window->has_cloud()) {
        hide();
    } else {
        show();
        switch (cloud_state(m_window->get_db())) {
        case C_Ready:
            setIcon(m_window->needs_push() ? m_push : m_ok);
            break;
        case C_Uploading:
            setIcon(m_up);
            break;
        case C_Downloading:
            setIcon(m_down);
            break;
        case C_Init:
            setIcon(m_init);
            break;
        case C_Unavailable:
            setIcon(m_off);
            break;
        default:
            break;
        }
    }
    m_needsPush = m_window->WZDBManager::needs_push();
}

void WZCloudButtonQt::push()
{
    if (m_window == nullptr)
        return;
    if (cloud_state(m_window->get_db()) == C_Unavailable) {
        WZMessageBoxQt::information("Push to Cloud", "Cloud service not available.", this);
        update_state();
        return;
    }
    if (wzhandle_error(WZ_CATCH_VALUE(m_window->user_push()), 3) <= 2)
        update_state();
}
