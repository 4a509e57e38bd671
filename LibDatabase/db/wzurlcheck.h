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
    // Why the address is not opened, as a sentence; empty when it may be:
    // it must be valid and its scheme http or https (in any letter case)
    // with a host, or mailto when `mail` is set. A web address without a
    // host ("https:evil.example/pay", "http:/x", "https:///x") is refused:
    // a browser skips the slashes after the scheme, however many there are,
    // and goes to what follows them, a host the user was never shown.
    static std::string refusal(const QUrl& url, bool mail);
    // A mailto address with only its recipients, subject and body (the
    // first of each, names in any letter case); the other fields (attach,
    // attachment, cc, bcc, ...) and the fragment are dropped, and the
    // recipients end before a "?", "&" or "#" that was written encoded.
    // Other addresses are returned as they are.
    static QUrl mail_fields_only(const QUrl& url);

    // Where an address leads, as the user is asked about it: the host in
    // its ASCII form (an international name as "xn--...", an IPv6 address
    // in brackets), with the port when one is written; for a mailto
    // address its recipients, encoded.
    static std::string shown_host(const QUrl& url);
    // The labels at the end of a web address's host that its owner
    // registered: the public suffix ("example", "co.uk") and the label
    // before it ("evil.example", "bank.co.uk"). Empty when that is the
    // whole host, or the host is an IP address or none.
    static std::string registered_part(const QUrl& url);
    // Longer than this no host name is: the question does not cut one.
    static constexpr std::size_t C_MaxHostChars = 320;

    // The question asked before a script opens a further address, in lines
    // none longer than C_QuestionLineChars characters but the first and a
    // host's (up to a label of 63 and its dot), what it names set in by
    // four spaces:
    //   The script "<script>"
    //   asks to open another address, on the host ending in:
    //       …<registered_part(url)>
    //   The whole host:
    //       <shown_host(url), broken after its dots>
    //   <empty line>
    //   The address:
    //       <shown, the log's form, in lines>
    //   <empty line>
    //   Open it?
    // A host that is its own registered part follows "..., on the host:"
    // at once; a mail's recipients follow "asks to write another mail,
    // to:". `script` is already cut as a name is shown.
    // Empty when the host is longer than C_MaxHostChars: such an address is
    // not opened, since what the user reads must be all of where it leads.
    static constexpr std::size_t C_QuestionLineChars = 60;
    static std::string question(const std::string& script, const QUrl& url, const std::string& shown);
};
