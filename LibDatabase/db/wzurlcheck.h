#pragma once

#include <QUrl>

#include <cstddef>
#include <string>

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

    // Where an address leads, as the user is asked about it: the host in
    // its ASCII form (an international name as "xn--..."), with the port
    // when one is written; for a mailto address its recipients, encoded.
    static std::string shown_host(const QUrl& url);
    // Longer than this no host name is: the question does not cut one.
    static constexpr std::size_t C_MaxHostChars = 320;

    // The question asked before a script opens a further address: its first
    // line names the script (`script`, already shown as a name is), the
    // following lines hold shown_host(url) whole ("(none)" for none),
    // broken into lines of at most C_QuestionLineChars characters, then an
    // empty line; then the address as `shown` gives it (the log's form) and
    // the question itself.
    // Empty when the host is longer than C_MaxHostChars: such an address is
    // not opened, since what the user reads must be all of where it leads.
    static constexpr std::size_t C_QuestionLineChars = 60;
    static std::string question(const std::string& script, const QUrl& url, const std::string& shown);
};
