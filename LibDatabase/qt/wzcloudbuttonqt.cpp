#include "LibDatabase/qt/wzcloudbuttonqt.h"

#include "LibComms/web/wzgoogleservice.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/base/wzwindow.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzmessageboxqt.h"

namespace {

// The cloud states of a database: initialising, unavailable, downloading,
// uploading, ready.
enum CloudState { C_Init = 0, C_Unavailable = 1, C_Downloading = 2, C_Uploading = 3, C_Ready = 4 };

const char* const C_OkIcon = ":/LibGui/images/32/CloudOK.png";
const char* const C_PushIcon = ":/LibGui/images/32/CloudPush.png";
const char* const C_UpIcon = ":/LibGui/images/32/CloudUp.png";
const char* const C_DownIcon = ":/LibGui/images/32/CloudDown.png";
const char* const C_InitIcon = ":/LibGui/images/32/CloudInit.png";
const char* const C_OffIcon = ":/LibGui/images/32/CloudOff.png";
const char* const C_UnreadIcon = ":/LibGui/images/32/CloudUnread.png";

// A state's icon, decoded the first time the state is shown: most starts
// show one state, or none when the document has no cloud copy.
const QIcon& state_icon(QIcon& icon, const char* path)
{
    if (icon.isNull())
        icon = QIcon(path);
    return icon;
}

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
    connect(this, &QPushButton::clicked, this, &WZCloudButtonQt::push);
    if (m_window != nullptr)
        connect(m_window, &WZDBManagerQt::push_state_changed, this, &WZCloudButtonQt::update_state);
    if (WZWindow::has_gdrive() && WZGoogleService::instance() != nullptr)
        connect(WZGoogleService::instance(), &WZGoogleService::state_changed, this, &WZCloudButtonQt::update_state);
    const bool mobile = WZWindow::is_mobile();
    const int side = mobile ? 30 : 24;
    setIconSize(QSize(side, side));
    setFixedSize(mobile ? QSize(side + 12, side + 10) : QSize(side + 4, side + 4));
    setIcon(state_icon(m_ok, C_OkIcon));
    setFlat(true);
    WZButtonBoxQt::make_tool_button(*this);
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
            // What was done here and not sent comes first: a click sends it.
            // Then a copy of another device that does not read: what was done
            // there is not here.
            if (m_window->needs_push())
                setIcon(state_icon(m_push, C_PushIcon));
            else if (m_window->get_db().has_unread_copy())
                setIcon(state_icon(m_unread, C_UnreadIcon));
            else
                setIcon(state_icon(m_ok, C_OkIcon));
            break;
        case C_Uploading:
            setIcon(state_icon(m_up, C_UpIcon));
            break;
        case C_Downloading:
            setIcon(state_icon(m_down, C_DownIcon));
            break;
        case C_Init:
            setIcon(state_icon(m_init, C_InitIcon));
            break;
        case C_Unavailable:
            setIcon(state_icon(m_off, C_OffIcon));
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
    (void)m_window->tell_failure(WZ_CATCH_VALUE(m_window->user_push()));
    update_state();
}
