#pragma once

#include <functional>
#include <string>

class QUrl;
class WZDate;

// Sends an e-mail: through the desktop's mail program (a "mailto:" link)
// or by piping a whole message into the local mail agent "sendmail".
class WZEmail
{
public:
    // Opens a link through the desktop; this library knows no widgets, so
    // the GUI library installs it when the program starts. With none
    // installed a link goes nowhere.
    using UrlOpener = std::function<void(const QUrl& url)>;
    static void set_url_opener(UrlOpener opener);

    WZEmail();

    // With desktop set, send_desktop (the sender is not used); otherwise
    // send_agent. A failure is passed on.
    static int send(const std::string& subject, const std::string& to, const std::string& body, const std::string& from,
                    bool desktop);
    // Opens "mailto:<to>?Subject=<subject>&body=<body>" with subject and
    // body percent-encoded, so that a "&", "?" or "#" in them reaches the
    // mail program as written instead of ending or extending the link.
    // Always WZErrC_ok: the desktop reports no failure.
    static int send_desktop(const std::string& subject, const std::string& to, const std::string& body);
    // Runs `sendmail -oi -t -f "<from>"` (-oi: a line of one "." does not
    // end the message) and writes the message to it: the
    // From, To and Subject headers (line breaks taken out, so that a value
    // cannot add headers or recipients), the MIME headers declaring UTF-8
    // text (HTML when the body holds "<html"), one empty line, the body.
    // The warning "Could not run email agent." (WZErrC_InvalidValue) when
    // the agent does not start or does not finish within 30 s.
    static int send_agent(const std::string& subject, const std::string& to, const std::string& body,
                          const std::string& from);
    // The last message the agent took in full.
    static const std::string& get_last_email();

    // Reading stored messages.
    // The file's lines joined with nothing between them; the warning
    // "Could not open %s to read" (WZErrC_FileRead) leaves the text empty.
    static int read_email_file(const std::string& path, std::string& text);
    // "First Middle Last <box@host>" into its parts; an address without
    // angle brackets is all mailbox (double quotation marks dropped).
    static int split_address(const std::string& address, std::string& firstNames, std::string& lastName,
                             std::string& mailbox);
    // The headers Subject, From, To and Date up to the line that starts
    // with "Content-Length", then the body: every later line, or for a
    // multipart message its first text/plain part. Outputs are not cleared
    // first; an absent header leaves its output as it was.
    static int parse(const std::string& message, std::string& to, std::string& from, std::string& subject, WZDate& date,
                     std::string& body);

private:
    static std::string m_lastEmail;
};
