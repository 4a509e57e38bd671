// The cloud library hands links to the desktop: the web drive's sign-in
// opens its consent page in the browser, and an e-mail opens the mail
// program. That library knows no widgets, so this library installs the
// openers when the program starts.
#include "LibComms/email/wzemail.h"
#include "LibComms/web/wzgoogleservice.h"

#include <QDesktopServices>

namespace {
void open_on_desktop(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

const bool s_openerInstalled = (WZGoogleService::set_browser_opener(&open_on_desktop),
                                WZEmail::set_url_opener(&open_on_desktop), true);
} // namespace
