#pragma once

#include <QUrl>

// The one check of the addresses that content of a document may hand to
// the desktop: a script's open-address call and a note sent through a
// note-link template both travel with the document, so a document from
// elsewhere must not open local files or reach other schemes' handlers.
class WZUrlCheck
{
public:
    // True when the address is valid and its scheme is http or https (in
    // any letter case), or mailto when `mail` is set.
    static bool is_allowed(const QUrl& url, bool mail);
    // A mailto address with only its recipients, subject and body (the
    // first of each, names in any letter case); the other fields (attach,
    // attachment, cc, bcc, ...) and the fragment are dropped, and the
    // recipients end before a "?", "&" or "#" that was written encoded.
    // Other addresses are returned as they are.
    static QUrl mail_fields_only(const QUrl& url);
};
