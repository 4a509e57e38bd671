#include "LibDatabase/db/wzurlcheck.h"

bool WZUrlCheck::is_allowed(const QUrl& url, bool mail)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || (mail && scheme == "mailto");
}
