// The web-drive sign-in opens its consent page in the desktop's browser.
// The cloud library knows no widgets, so this library installs the opener
// when the program starts.
#include "LibComms/web/wzgoogleservice.h"

#include <QDesktopServices>

namespace {
const bool s_openerInstalled =
    (WZGoogleService::set_browser_opener([](const QUrl& url) { QDesktopServices::openUrl(url); }), true);
} // namespace
