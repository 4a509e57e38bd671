#include "LibComms/email/wzemail.h"

#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {
// How long the agent may take to start, and then to finish.
const int C_AgentWaitMs = 30000;

WZEmail::UrlOpener& url_opener()
{
    static WZEmail::UrlOpener opener;
    return opener;
}

QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// A header value on one line: a line break inside it would start a header
// of its own (with -t, a recipient the caller never gave).
std::string header_value(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}
} // namespace

std::string WZEmail::m_lastEmail;

void WZEmail::set_url_opener(UrlOpener opener)
{
    url_opener() = std::move(opener);
}

WZEmail::WZEmail() = default;

int WZEmail::send(const std::string& subject, const std::string& to, const std::string& body,
                  const std::string& from, bool desktop)
{
    if (desktop)
        WZ_RETURN_ON_WARN(send_desktop(subject, to, body));
    else
        WZ_RETURN_ON_WARN(send_agent(subject, to, body, from));
    return WZErrC_ok;
}

int WZEmail::send_desktop(const std::string& subject, const std::string& to, const std::string& body)
{
    const QByteArray link = "mailto:" + QByteArray::fromStdString(to) + "?Subject="
                            + QByteArray::fromStdString(subject).toPercentEncoding()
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
    agent.start("sendmail", QStringList{"-t", "-f", "\"" + qt_text(sender) + "\""}, QIODevice::ReadWrite);
    if (!agent.waitForStarted(C_AgentWaitMs))
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "Could not run email agent.");
    agent.write(message.data(), static_cast<qint64>(message.size()));
    agent.closeWriteChannel();
    if (!agent.waitForFinished(C_AgentWaitMs)) {
        agent.kill();
        agent.waitForFinished(1000);
        return wzwarning(WZErrC_InvalidValue, WZ_HERE, "Could not run email agent.");
    }
    m_lastEmail = message;
    return WZErrC_ok;
}

const std::string& WZEmail::get_last_email()
{
    return m_lastEmail;
}
