/*
 * Sends mail by one of two routes and takes stored messages apart again. send picks the route:
 * send_desktop builds a link and gives it to the installed opener, while send_agent builds the
 * message text, feeds it to a child process and waits for that to end. The opener and the last
 * message are static, shared by the whole process. The reading methods use neither and work only
 * on their arguments; parse returns address headers as written, and split_address can then divide
 * them.
 */
#include "LibComms/email/wzemail.h"

#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzextract.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateutils.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {
// How long the agent may take to start, and then to finish.
const int C_AgentWaitMs = 30000;

WZEmail::UrlOpener& url_opener()
{
    // A local static is built on first use, so an opener can be installed even from another file's
    // static initialiser, whatever the order of initialisation.
    static WZEmail::UrlOpener opener;
    return opener;
}

// A header value on one line: a line break inside it would start a header
// of its own (with -t, a recipient the caller never gave).
std::string header_value(std::string text)
{
    // remove_if only moves the kept characters forward; erase then cuts off the leftover tail.
    // "a\r\nBcc: b" becomes "aBcc: b", still one header.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

std::string WZEmail::m_lastEmail;

void WZEmail::set_url_opener(UrlOpener opener)
{
    url_opener() = std::move(opener);
}

WZEmail::WZEmail() = default;

int WZEmail::send(const std::string& subject, const std::string& to, const std::string& body, const std::string& from,
                  bool desktop)
{
    if (desktop)
        WZ_RETURN_ON_WARN(send_desktop(subject, to, body));
    else
        WZ_RETURN_ON_WARN(send_agent(subject, to, body, from));
    return WZErrC_ok;
}

int WZEmail::send_desktop(const std::string& subject, const std::string& to, const std::string& body)
{
    const QByteArray link = "mailto:" + QByteArray::fromStdString(to)
                            + "?Subject=" + QByteArray::fromStdString(subject).toPercentEncoding()
                            + "&body=" + QByteArray::fromStdString(body).toPercentEncoding();
    const QUrl url(QString::fromUtf8(link), QUrl::TolerantMode);
    if (url_opener())
        url_opener()(url);
    return WZErrC_ok;
}

int WZEmail::send_agent(const std::string& subject, const std::string& to, const std::string& body,
                        const std::string& from)
{
    const std::string sender = header_value(from);
    // The search is case-sensitive and covers the whole body: "<html" anywhere in it makes the
    // message HTML, while "<HTML>" leaves it plain text.
    const bool html = body.find("<html") != std::string::npos;
    std::string message = "From: " + sender + "\n";
    message += "To: " + header_value(to) + "\n";
    message += "Subject: " + header_value(subject) + "\n";
    message += "Mime-Version: 1.0\n";
    message += std::string("Content-type: text/") + (html ? "html" : "plain") + "; charset=\"utf-8\"\n";
    message += "\n";
    // The message ends at a NUL byte, as a C text would.
    message += body.substr(0, std::strlen(body.c_str()));

    QProcess agent;
    // No shell: the quotation marks reach the agent as part of the argument.
    // -oi: a body line of a single "." is text, not the end of the message
    // (which would drop the rest of an error report).
    agent.start("sendmail", QStringList{"-oi", "-t", "-f", "\"" + QString::fromStdString(sender) + "\""},
                QIODevice::ReadWrite);
    if (!agent.waitForStarted(C_AgentWaitMs))
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "Could not run email agent.");
    agent.write(message.data(), static_cast<qint64>(message.size()));
    // Closing the channel gives the agent its end of input once the buffered message is written;
    // without it the agent would keep reading and the wait below would run out.
    agent.closeWriteChannel();
    if (!agent.waitForFinished(C_AgentWaitMs)) {
        agent.kill();
        agent.waitForFinished(1000);
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "Could not run email agent.");
    }
    // Reached only after the agent has ended, so a failed start or a time-out leaves the earlier
    // message in place.
    m_lastEmail = message;
    return WZErrC_ok;
}

const std::string& WZEmail::get_last_email()
{
    return m_lastEmail;
}

int WZEmail::read_email_file(const std::string& path, std::string& text)
{
    text.clear();
    std::ifstream in(path);
    if (!in.is_open())
        return wzwarning(WZErrC_FileRead, WZ_HERE, "Could not open %s to read", path.c_str());
    std::string line;
    // getline drops the "\n", so "ab\ncd" gives "abcd". A "\r" before it stays in the text, and
    // parse can still split on that.
    while (std::getline(in, line))
        text += line;
    return WZErrC_ok;
}

int WZEmail::split_address(const std::string& address, std::string& firstNames, std::string& lastName,
                           std::string& mailbox)
{
    firstNames.clear();
    lastName.clear();
    mailbox.clear();
    std::string display;
    bool bracketed = false;
    for (const char c : address) {
        if (bracketed) {
            if (c == '>')
                bracketed = false;
            else
                mailbox += c;
        } else if (c == '<') {
            bracketed = true;
        } else if (c != '"') {
            display += c;
        }
    }
    // No brackets, or empty ones: the text outside them becomes the mailbox and both names stay
    // empty.
    if (mailbox.empty()) {
        mailbox = display;
        return WZErrC_ok;
    }
    const std::vector<std::string> names = wz_tokenise(display, ' ');
    if (names.empty())
        return WZErrC_ok;
    lastName = names.back();
    // The names before the last, joined by one space: Ann, Mary and Lee give "Ann Mary" and "Lee".
    // A single name is a last name only.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (!firstNames.empty())
            firstNames += " ";
        firstNames += names[i];
    }
    return WZErrC_ok;
}

int WZEmail::parse(const std::string& message, std::string& to, std::string& from, std::string& subject, WZDate& date,
                   std::string& body)
{
    std::vector<std::string> lines = wz_tokenise(message, '\n');
    if (lines.size() < 2)
        lines = wz_tokenise(message, '\r');
    enum { Headers, Body, SeekingPart } state = Headers;
    std::string boundary;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        wz_elim_whitespace(line, /*tabs=*/false, /*line_breaks=*/true, /*leading=*/false, /*trailing=*/false);
        const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
        switch (state) {
        case Headers:
            if (starts_with(line, "Subject: ")) {
                subject = line.substr(9);
            } else if (starts_with(line, "From: ")) {
                from = line.substr(6);
            } else if (starts_with(line, "To: ")) {
                to = line.substr(4);
            } else if (starts_with(line, "Date: ")) {
                date = WZDateUtils::read_date(line.substr(6), nullptr, nullptr);
            } else if (starts_with(line, "Content-Type: multipart") && contains(next, "boundary=")) {
                // The boundary is quoted: after the opening mark, up to the
                // closing one that ends the line.
                const size_t start = next.find("boundary=\"");
                // For boundary="abc" at start 0 the size is 14: the value begins at 10 and is 14 -
                // 0 - 11 = 3 characters long. The size test keeps the unsigned subtraction from
                // wrapping.
                if (start != std::string::npos && next.size() > start + 10)
                    boundary = next.substr(start + 10, next.size() - start - 11);
            } else if (starts_with(line, "Content-Length")) {
                // This line picks the next state, so a boundary counts here only if its header
                // came earlier.
                state = boundary.empty() ? Body : SeekingPart;
            }
            break;
        case Body:
            // An empty boundary would be found in every line, so without the first test a message
            // that is not multipart would leave this state at its first body line.
            if (!boundary.empty() && contains(line, boundary)) {
                state = SeekingPart;
                break;
            }
            body += line + "\n";
            break;
        case SeekingPart:
            if (contains(line, boundary) && contains(next, "Content-Type: text/plain")) {
                // With the boundary line at index 10, i becomes 12 and the loop's own step makes
                // it 13, the first line of the part's text.
                i += 2; // the part's header line and the blank line after it
                state = Body;
            }
            break;
        }
    }
    return WZErrC_ok;
}
