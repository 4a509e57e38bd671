#include "LibComms/web/wzgoogleservice.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wzgcloudservice.h"
#include "LibComms/cloud/wzreferenceclock.h"
#include "LibComms/web/wzdrivelisting.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibDate/date/wzdateutils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QOAuthOobReplyHandler>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <utility>
#include <vector>

const std::string WZGoogleService::C_ListFiles = "/drive/v2/files?spaces=appDataFolder";
const std::string WZGoogleService::C_CreateFile = "/drive/v2/files";
const std::string WZGoogleService::C_UpdateFile = "/drive/v2/files/";
const std::string WZGoogleService::C_UploadFile = "/upload/drive/v2/files/";
const std::string WZGoogleService::C_LastSyncTag = "LastSyncGDrive";
const std::string WZGoogleService::C_AuthTokenTag = "GoogleAuthToken";
const std::string WZGoogleService::C_RefreshTokenTag = "GoogleRefreshToken";
const std::string WZGoogleService::C_AuthExpiresTag = "GoogleAuthExpires";
const std::string WZGoogleService::C_ApiUrlTag = "GoogleApiUrl";
const std::string WZGoogleService::C_AuthUrlTag = "GoogleAuthUrl";
const std::string WZGoogleService::C_TokenUrlTag = "GoogleTokenUrl";
const std::string WZGoogleService::C_RedirectPortTag = "GoogleRedirectPort";
const std::string WZGoogleService::C_ClientIdTag = "GoogleClientId";
const std::string WZGoogleService::C_ClientSecretTag = "GoogleClientSecret";
const std::string WZGoogleService::C_DefaultApiUrl = "https://www.googleapis.com";
const std::string WZGoogleService::C_DefaultAuthUrl = "https://accounts.google.com";
const std::string WZGoogleService::C_DefaultTokenUrl = "https://oauth2.googleapis.com";

WZGoogleService* WZGoogleService::m_instance = nullptr;

// The toolkit's flow, with its status set back before each new grant or
// refresh (the toolkit takes a redirect only while not authenticated).
class WZGoogleService::Flow : public QOAuth2AuthorizationCodeFlow
{
public:
    using QOAuth2AuthorizationCodeFlow::QOAuth2AuthorizationCodeFlow;
    void restart() { setStatus(Status::NotAuthenticated); }
};

namespace {

const char* const C_PathProperty = "wzpath";
const char* const C_ModifiedProperty = "wzmodified";
const char* const C_TokenProperty = "wztoken";
const char* const C_HandledProperty = "wzhandled";
const char* const C_DigestProperty = "wzdigest";
// The request is one of a push, or the listing that pushes wait for (its
// failure is told as a push's).
const char* const C_PushProperty = "wzpush";
// The request looks a file up or makes it on the drive.
const char* const C_MakingProperty = "wzmaking";
// The answer is a file's content (a download), not a JSON object.
const char* const C_MediaProperty = "wzmedia";
// The drive's version a download is to bring (the MD5 digest its listing
// gave; empty when it gave none).
const char* const C_VersionProperty = "wzversion";
// The drive's id of the file a request went out for, as it was then.
const char* const C_IdProperty = "wzid";
// The number of the request, in the order they were sent.
const char* const C_SentProperty = "wzsent";
// What a reply keeps in its own buffer between two reads of its body.
const qint64 C_ReadPiece = 1 << 20;
const QString C_CallbackPath = QStringLiteral("cb");
// The longest part of a remote file's name the log shows, in characters.
const std::size_t C_LoggedNameChars = 80;

// Appends what the reply holds to the body, up to one byte past the copies'
// size bound. QIODevice::read(n) allocates n bytes before it reads, so it is
// asked for no more than the reply holds: asked for the bound, every piece
// of every answer cost an allocation of the whole bound.
void take_available(QNetworkReply* reply, QByteArray& body)
{
    const qint64 room = WZCloudService::C_MaxFileSize + 1 - body.size();
    body += reply->read(std::min(reply->bytesAvailable(), room));
}

WZGoogleService::BrowserOpener& browser_opener()
{
    static WZGoogleService::BrowserOpener opener;
    return opener;
}

// The toolkit's OAuth2 messages can show tokens and codes: they are off.
QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
void quiet_networkauth(QLoggingCategory* category)
{
    if (s_previousFilter != nullptr)
        s_previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.networkauth", 14) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
        category->setEnabled(QtCriticalMsg, false);
    }
}

void log(const std::string& text)
{
    (void)wzlog()->log("cloud", text); // a log that cannot be written loses the line, nothing more
}

// A base URL from the settings: scheme, host and port only, https, or http
// to this computer alone; anything else falls back to the default.
QString base_url(const std::string& key, const std::string& fallback)
{
    const std::string text = wzparam()->get_system_value(key);
    if (text.empty())
        return QString::fromStdString(fallback);
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString path = url.path();
    const bool plain = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery()
                       && !url.hasFragment() && (path.isEmpty() || path == "/");
    const bool safe = url.scheme() == "https" || (url.scheme() == "http" && url.host() == "127.0.0.1");
    if (!plain || !safe) {
        log("The setting " + key + " is not an https address, nor http to 127.0.0.1; the default is used.");
        return QString::fromStdString(fallback);
    }
    url.setPath(QString());
    return url.toString(QUrl::FullyEncoded);
}

QString random_state()
{
    QByteArray bytes(24, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Dates go out in universal time ("...Z"), and come back from it.
QDateTime to_utc(const WZDate& date)
{
    return QDateTime::fromSecsSinceEpoch(date.get_time_t(), Qt::UTC);
}

bool stored_form(const std::string& text)
{
    if (text.size() != 21 && text.size() != 27)
        return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

WZWebFile* file_of(WZWebService& service, QNetworkReply* reply)
{
    return service.find_path(reply->property(C_PathProperty).toString().toStdString());
}

// What a request was for, as the user knows it.
std::string what_of(QNetworkReply* reply)
{
    const QString path = reply->property(C_PathProperty).toString();
    return path.isEmpty() ? std::string("the list of files") : QFileInfo(path).fileName().toStdString();
}

// A 403 is a refused sign-in unless the drive gives a limit as its reason
// (a rate or a quota): then the token is good and only the request failed.
// The limit's reason, or "" for any other answer.
std::string limit_reason(const QByteArray& body)
{
    const QJsonObject error = QJsonDocument::fromJson(body).object().value("error").toObject();
    for (const QJsonValue& entry : error.value("errors").toArray()) {
        const QString reason = entry.toObject().value("reason").toString();
        if (reason.contains("limit", Qt::CaseInsensitive) || reason.contains("quota", Qt::CaseInsensitive))
            return reason.left(64).toStdString();
    }
    return std::string();
}

// Why the drive did not take a request, as the user can act on it.
std::string failure_reason(QNetworkReply* reply, const QByteArray& body)
{
    const std::string limit = limit_reason(body);
    if (QString::fromStdString(limit).contains("storage", Qt::CaseInsensitive))
        return "the web drive is full (" + limit + ")";
    if (!limit.empty())
        return "the web drive holds back requests for a while (" + limit + ")";
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A good status whose body did not all come is no answer of the drive.
    if (status >= 200 && status <= 299)
        return "the web drive's answer was cut short";
    if (status != 0)
        return "the web drive answered " + std::to_string(status);
    return "the connection failed";
}

// The drive's search for a title: "title = '...'", quotes and backslashes
// escaped.
QString title_query(const std::string& title)
{
    QString text = QString::fromStdString(title);
    text.replace("\\", "\\\\").replace("'", "\\'");
    return "title = '" + text + "'";
}

} // namespace

void WZGoogleService::set_browser_opener(BrowserOpener opener)
{
    browser_opener() = std::move(opener);
}

WZGoogleService::WZGoogleService()
    : m_flow(new Flow())
    , m_redirectPort(C_DefaultRedirectPort)
    , m_unavailableLogged(false)
    , m_stallTold(false)
    , m_retryNow(false)
    , m_sent(0)
    , m_sentAtPushFailure(0)
    , m_listDamaged(false)
{
    static const bool quiet = (s_previousFilter = QLoggingCategory::installFilter(quiet_networkauth), true);
    (void)quiet;
    m_flow->setContentType(QAbstractOAuth::ContentType::Json);
    // Made once: each grant opens the consent page once and ends once.
    connect(m_flow.get(), &QAbstractOAuth::authorizeWithBrowser, this, [](const QUrl& url) {
        if (browser_opener())
            browser_opener()(url);
        else
            log("No browser is set up to open the web drive's consent page.");
    });
    connect(m_flow.get(), &QAbstractOAuth::granted, this, &WZGoogleService::authorised);
    connect(m_flow.get(), &QAbstractOAuth2::error, this, [this](const QString& error, const QString&, const QUrl&) {
        end_grant(false, "the provider answered \"" + error.left(64).toStdString() + "\"");
    });
    m_grantTimer.setInterval(1000);
    connect(&m_grantTimer, &QTimer::timeout, this, &WZGoogleService::grant_watch);
    m_transferTimer.setInterval(1000);
    connect(&m_transferTimer, &QTimer::timeout, this, &WZGoogleService::watch_transfers);
    set_defaults(false);
}

WZGoogleService::Flow* WZGoogleService::flow()
{
    // The network manager is made at the first use of the flow: making one
    // loads the bearer plugins, which reach for the system bus, and most
    // starts of the program never talk to the web drive.
    if (!m_network) {
        m_network.reset(new QNetworkAccessManager());
        m_flow->setNetworkAccessManager(m_network.get());
        connect(m_network.get(), &QNetworkAccessManager::finished, this, &WZGoogleService::token_reply_finished);
    }
    return m_flow.get();
}

WZGoogleService::~WZGoogleService()
{
    // The replies outlive the watch of their transfers.
    for (const auto& transfer : m_transfers)
        const_cast<QNetworkReply*>(transfer.first)->disconnect(this);
    m_transfers.clear();
    if (m_listReply)
        delete m_listReply.data();
}

void WZGoogleService::set_defaults(bool base)
{
    if (base)
        WZWebService::set_defaults(true);
    m_signIn.allow_refresh();
    m_lastList.set_blank();
    m_listFailure.clear();
    m_listDamaged = false;
    // The files are forgotten, and with them the waits after their failures.
    m_pushRetry.succeeded();
    m_pullRetry.succeeded();
}

std::ostream& WZGoogleService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZGoogleService", os, indent);
    dump.write_heading("Base Class");
    WZWebService::dump(dump.get_stream(), indent + 1);
    return os;
}

WZGoogleService* WZGoogleService::instance()
{
    if (m_instance == nullptr)
        m_instance = new WZGoogleService();
    return m_instance;
}

WZDate WZGoogleService::read_date_setting(const std::string& key)
{
    const std::string text = wzparam()->get_system_value(key);
    if (text.empty())
        return WZDate(WZDate::E_Blank);
    WZDate date;
    if (stored_form(text)) {
        wzdate_parse_stored(text, date);
        return date;
    }
    // Older settings hold the locale's date format.
    return WZDateUtils::read_date(text, nullptr, nullptr);
}

int WZGoogleService::write_date_setting(const std::string& key, const WZDate& date)
{
    return WZ_PASS_ON(wzparam()->set_system_value(key, wzdate_stored_text(date)));
}

void WZGoogleService::read_endpoints()
{
    m_apiUrl = base_url(C_ApiUrlTag, C_DefaultApiUrl);
    m_authUrl = base_url(C_AuthUrlTag, C_DefaultAuthUrl);
    m_tokenUrl = base_url(C_TokenUrlTag, C_DefaultTokenUrl);
    m_redirectPort = C_DefaultRedirectPort;
    const std::string port = wzparam()->get_system_value(C_RedirectPortTag);
    if (!port.empty()) {
        bool ok = false;
        const int value = QString::fromStdString(port).toInt(&ok);
        if (ok && value > 0 && value < 65536)
            m_redirectPort = value;
        else
            log("The setting " + C_RedirectPortTag + " is not a port number; " + std::to_string(m_redirectPort)
                + " is used.");
    }
}

int WZGoogleService::initialise(const std::string& dir, const std::string& clientId, const std::string& clientSecret)
{
    const int ret = WZ_PASS_ON(WZWebService::initialise(dir));
    if (iswzwarn(ret))
        return ret;
    m_clientId = clientId;
    m_clientSecret = clientSecret;
    read_endpoints();
    if (!is_available() && !m_unavailableLogged) {
        m_unavailableLogged = true;
        log("The web drive is unavailable: the settings " + C_ClientIdTag + " and " + C_ClientSecretTag
            + " are not both set.");
    }
    return WZErrC_ok;
}

bool WZGoogleService::is_available() const
{
    return !m_clientId.empty() && !m_clientSecret.empty();
}

bool WZGoogleService::is_authorised() const
{
    return !m_signIn.token().empty();
}

bool WZGoogleService::is_connected() const
{
    return is_available() && is_authorised() && m_lastList.is_ok();
}

bool WZGoogleService::download_in_progress() const
{
    // Before the first listing everything may come down; not while the
    // drive cannot be listed, when nothing does.
    if (!m_lastList.is_ok() && m_listFailure.empty())
        return true;
    if (!is_available())
        return false;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->is_downloading())
            return true;
    }
    return false;
}

bool WZGoogleService::upload_in_progress() const
{
    if (!m_lastList.is_ok() && m_listFailure.empty())
        return true;
    if (!is_available())
        return false;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->is_uploading() || (m_file[i]->needs_push() && !m_file[i]->push_failed()))
            return true;
    }
    return false;
}

bool WZGoogleService::push_refused() const
{
    if (!is_available())
        return false;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->push_failed())
            return true;
    }
    return false;
}

void WZGoogleService::retry_pushes()
{
    m_retryNow = true;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->needs_push())
            wzhandle_error(WZ_CATCH_VALUE(push(*m_file[i])), WZErrSeverityWarning);
    }
    m_retryNow = false;
}

void WZGoogleService::pushes_through()
{
    // Not while a push is on its way: it may still fail.
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->push_failed() || m_file[i]->is_uploading())
            return;
    }
    m_pushRetry.succeeded();
}

qint64 WZGoogleService::bytes_moved() const
{
    qint64 moved = 0;
    for (const auto& transfer : m_transfers)
        moved += transfer.second.received + transfer.second.sent;
    return moved;
}

int WZGoogleService::start()
{
    if (m_started)
        return WZErrC_ok;
    int ret = WZ_PASS_ON(sign_in());
    if (iswzwarn(ret))
        return ret;
    if (ret != WZErrC_ok)
        return WZErrC_ok; // the cycle starts once the sign-in has its token
    ret = WZ_PASS_ON(WZWebService::start());
    if (iswzwarn(ret))
        return ret;
    return WZErrC_ok;
}

int WZGoogleService::stop()
{
    const int ret = WZ_PASS_ON(WZWebService::stop());
    if (iswzwarn(ret))
        return ret;
    // A push waits for a good listing: the one the last cycle asked for.
    bool pushed = m_listed;
    QElapsedTimer waited;
    waited.start();
    while (is_authorised() && waited.elapsed() < C_StopWaitMs) {
        if (!pushed && m_listed) {
            pushed = true;
            // The last chance of this run: a push that waits is tried too.
            retry_pushes();
        }
        bool busy = !pushed && listing_in_progress();
        for (int i = 0; i < m_file.size() && !busy; ++i)
            busy = m_file[i]->is_uploading();
        if (!busy)
            break;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return WZErrC_ok;
}

int WZGoogleService::sign_in()
{
    if (m_signIn.renewing())
        return WZErrC_okNotFinished;
    const WZDate now = WZDateUtils::now();
    // A held token past its expiry is renewed before it is refused.
    (void)m_signIn.drop_expired(now); // a token dropped is taken again below
    if (m_signIn.token().empty()
        && !m_signIn.take_stored(wzparam()->get_system_value(C_AuthTokenTag),
                                 wzparam()->get_system_value(C_RefreshTokenTag), read_date_setting(C_AuthExpiresTag),
                                 now)) {
        const int ret = WZ_PASS_ON(authorise(true));
        if (iswzwarn(ret))
            return ret;
        return WZErrC_okNotFinished;
    }
    flow()->setToken(QString::fromStdString(m_signIn.token()));
    return WZErrC_ok;
}

void WZGoogleService::set_up_flow()
{
    flow()->setScope(m_apiUrl + "/auth/drive.appdata");
    flow()->setAuthorizationUrl(QUrl(m_authUrl + "/o/oauth2/auth"));
    flow()->setAccessTokenUrl(QUrl(m_tokenUrl + "/token"));
    flow()->setClientIdentifier(QString::fromStdString(m_clientId));
    flow()->setClientIdentifierSharedKey(QString::fromStdString(m_clientSecret));
}

void WZGoogleService::forget_tokens()
{
    // Pushes must not go on with the token the flow was given.
    flow()->setToken(QString());
    flow()->setRefreshToken(QString());
    (void)wzparam()->set_system_value(C_AuthTokenTag, ""); // the store reports its own failure
    (void)wzparam()->set_system_value(C_RefreshTokenTag, "");
}

int WZGoogleService::authorise(bool on)
{
    if (!on) {
        end_grant(false, "signed out");
        m_signIn.sign_out();
        forget_tokens();
        emit state_changed();
        return WZErrC_ok;
    }
    if (m_signIn.renewing())
        return WZErrC_ok;
    set_up_flow();
    flow()->restart();
    if (m_signIn.renew() == WZDriveSignIn::E_Grant)
        return WZ_PASS_ON(grant());
    refresh();
    return WZErrC_ok;
}

int WZGoogleService::grant()
{
    forget_tokens();
    std::unique_ptr<QOAuthHttpServerReplyHandler> handler(
        new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), quint16(m_redirectPort)));
    if (!handler->isListening()) {
        log("The sign-in could not listen on port " + std::to_string(m_redirectPort) + ".");
        emit grant_failed();
        return wzwarnuser(WZErrC_FileOpen, wzlocation(__FILE__, __LINE__),
                          "The web drive sign-in cannot receive its answer: port %d of this computer is in "
                          "use. Close the program that uses it, or set %s to a free port.",
                          m_redirectPort, C_RedirectPortTag.c_str());
    }
    handler->setCallbackPath(C_CallbackPath);
    flow()->setReplyHandler(handler.get());
    m_replyHandler = std::move(handler);
    flow()->setModifyParametersFunction([](QAbstractOAuth::Stage stage, QVariantMap* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert("prompt", "consent");
            parameters->insert("access_type", "offline");
        }
    });
    flow()->setState(random_state());
    m_signIn.started(WZDateUtils::now());
    m_grantTimer.start();
    flow()->grant();
    return WZErrC_ok;
}

void WZGoogleService::refresh()
{
    if (!m_refreshHandler)
        m_refreshHandler.reset(new QOAuthOobReplyHandler());
    flow()->setReplyHandler(m_refreshHandler.get());
    flow()->setModifyParametersFunction([this](QAbstractOAuth::Stage stage, QVariantMap* parameters) {
        if (stage == QAbstractOAuth::Stage::RefreshingAccessToken) {
            parameters->insert("client_id", QString::fromStdString(m_clientId));
            parameters->insert("client_secret", QString::fromStdString(m_clientSecret));
        }
    });
    flow()->setRefreshToken(QString::fromStdString(m_signIn.refresh_token()));
    m_signIn.started(WZDateUtils::now());
    m_grantTimer.start();
    flow()->refreshAccessToken();
}

void WZGoogleService::end_grant(bool granted, const std::string& why)
{
    if (!m_signIn.ended())
        return;
    m_grantTimer.stop();
    if (m_replyHandler) {
        m_replyHandler->close();
        // The handler may be the sender of the signal that ends the grant.
        m_replyHandler.release()->deleteLater();
    }
    if (!granted) {
        log("The web drive sign-in ended without a token: " + why + ".");
        emit grant_failed();
        emit state_changed();
    }
}

void WZGoogleService::grant_watch()
{
    if (!m_signIn.overdue(WZDateUtils::now()))
        return;
    if (m_signIn.refreshing())
        renewal_unreached("the sign-in server did not answer");
    else
        end_grant(false, "no answer within five minutes");
}

void WZGoogleService::token_reply_finished(QNetworkReply* reply)
{
    if (!m_signIn.renewing() || !reply->url().toString().startsWith(m_tokenUrl + "/token"))
        return;
    // The flow has handled the reply by the time this runs; a grant still
    // open then got no token. Only a refusal (4xx) says so of the tokens:
    // anything else (not reached, a reset, a failing server, an answer cut
    // short) is no answer of the provider.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool refused = status >= 400 && status <= 499;
    std::string why = "the sign-in server's answer was cut short";
    if (status == 0)
        why = "the connection failed";
    else if (status >= 300)
        why = "the sign-in server answered " + std::to_string(status);
    QTimer::singleShot(0, this, [this, refused, why]() {
        if (refused)
            end_grant(false, "the token request was refused");
        else
            renewal_unreached(why);
    });
}

void WZGoogleService::renewal_unreached(const std::string& why)
{
    if (!m_signIn.renewing())
        return;
    const bool refreshing = m_signIn.refreshing();
    m_signIn.unreached(WZDateUtils::now());
    end_grant(false, why);
    // A grant waits for the user to sign in again.
    if (!refreshing)
        return;
    // Not signed in, and not refused either: as while the drive cannot be
    // listed, the copies are not sent (their pushes fail with this, and are
    // told), and the cycle runs, to refresh again once the wait is over.
    m_listFailure = why;
    if (!m_started)
        wzhandle_error(WZ_CATCH_VALUE(WZWebService::start()), WZErrSeverityWarning);
}

void WZGoogleService::store_tokens()
{
    // Failures to store are reported by the settings store itself.
    (void)wzparam()->set_system_value(C_AuthTokenTag, m_signIn.token());
    (void)wzparam()->set_system_value(C_RefreshTokenTag, m_signIn.refresh_token());
    (void)write_date_setting(C_AuthExpiresTag, m_signIn.expires());
}

void WZGoogleService::authorised()
{
    // The expiry on the program's clock: the toolkit counts from the system
    // clock, the rest of the program from the date utilities'.
    const QDateTime expiration = flow()->expirationAt();
    WZDate expires(WZDate::E_Blank);
    if (expiration.isValid())
        expires = WZDateUtils::now()
                  + WZDuration(static_cast<long>(expiration.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch()));
    m_signIn.granted(flow()->token().toStdString(), flow()->refreshToken().toStdString(), expires);
    store_tokens();
    end_grant(true, "");
    const int value = WZ_CATCH_VALUE(start());
    if (wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning) {
        // A renewal while the cycle runs: it need not wait out the interval.
        wake_up();
        emit state_changed();
        emit service_approved();
    }
}

void WZGoogleService::check_sign_in()
{
    if (is_authorised())
        return;
    wzhandle_error(WZ_CATCH_VALUE(sign_in()), WZErrSeverityWarning);
}

bool WZGoogleService::auth_refused(QNetworkReply* reply, const QByteArray& body)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool forbidden = status == 403 || reply->error() == QNetworkReply::ContentAccessDenied;
    const bool refused = forbidden || status == 401 || reply->error() == QNetworkReply::AuthenticationRequiredError;
    if (!refused)
        return false;
    // A limit (a rate, a full drive) is a failure of the request alone.
    if (forbidden && !limit_reason(body).empty())
        return false;
    const WZDriveSignIn::Refusal refusal = m_signIn.refused(reply->property(C_TokenProperty).toString().toStdString(),
                                                            WZDateUtils::now());
    if (refusal == WZDriveSignIn::E_Stale)
        return true;
    flow()->setToken(QString());
    if (refusal == WZDriveSignIn::E_Renew) {
        log("The web drive refused the sign-in; signing in again.");
        wzhandle_error(WZ_CATCH_VALUE(sign_in()), WZErrSeverityWarning);
        return true;
    }
    log("The web drive still refuses the sign-in; it is tried again in " + std::to_string(m_signIn.retry_secs() / 60)
        + " minutes.");
    if (refusal == WZDriveSignIn::E_FirstPause)
        wzhandle_error(wzwarnuser(WZErrC_InvalidState, WZ_HERE,
                                  "The web drive refuses this program's sign-in, also after signing in again. "
                                  "Syncing with the web drive is paused and tried again later."),
                       WZErrSeverityWarning);
    emit state_changed();
    return true;
}

bool WZGoogleService::whole_reply(QNetworkReply* reply, const QByteArray& body)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return false;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return !length.isValid() || length.toLongLong() == body.size();
}

bool WZGoogleService::complete_reply(QNetworkReply* reply, const QByteArray& body)
{
    // An answer of no announced length ends with its connection, which a
    // reset ends too: every answer but a download's is one JSON object,
    // and only a whole one is taken.
    return whole_reply(reply, body)
           && (reply->property(C_MediaProperty).toBool() || QJsonDocument::fromJson(body).isObject());
}

QNetworkReply* WZGoogleService::watch(QNetworkReply* reply)
{
    Transfer& transfer = m_transfers[reply];
    transfer.markTime = WZDateUtils::now();
    transfer.started = transfer.markTime;
    reply->setProperty(C_TokenProperty, QString::fromStdString(m_signIn.token()));
    reply->setProperty(C_SentProperty, QVariant::fromValue<qlonglong>(++m_sent));
    // The body is taken a piece at a time as it arrives, so that the reply
    // holds no more than a piece and a body past the bound is cut there.
    reply->setReadBufferSize(C_ReadPiece);
    const auto give_up = [reply](Transfer& cut) {
        cut.givenUp = "larger than " + std::to_string(WZCloudService::C_MaxFileSize) + " bytes";
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, give_up]() {
        const auto found = m_transfers.find(reply);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (found != m_transfers.end() && length.isValid() && length.toLongLong() > WZCloudService::C_MaxFileSize)
            give_up(found->second);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, give_up]() {
        const auto found = m_transfers.find(reply);
        if (found == m_transfers.end() || !found->second.givenUp.empty())
            return;
        Transfer& transfer = found->second;
        take_available(reply, transfer.body);
        // What was read is counted at once: the toolkit's progress signal
        // is held back when it comes often.
        transfer.received = std::max(transfer.received, static_cast<qint64>(transfer.body.size()));
        if (transfer.body.size() > WZCloudService::C_MaxFileSize)
            give_up(transfer);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        const auto found = m_transfers.find(reply);
        if (found != m_transfers.end())
            found->second.received = received;
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply](qint64 sent, qint64) {
        const auto found = m_transfers.find(reply);
        if (found != m_transfers.end())
            found->second.sent = sent;
    });
    connect(reply, &QObject::destroyed, this, [this, reply]() { m_transfers.erase(reply); });
    if (!m_transferTimer.isActive())
        m_transferTimer.start();
    return reply;
}

QByteArray WZGoogleService::take_body(QNetworkReply* reply, std::string& givenUp)
{
    const auto found = m_transfers.find(reply);
    if (found == m_transfers.end()) {
        givenUp.clear();
        return reply->readAll();
    }
    Transfer transfer = std::move(found->second);
    m_transfers.erase(found);
    if (transfer.givenUp.empty()) {
        take_available(reply, transfer.body);
        if (transfer.body.size() > WZCloudService::C_MaxFileSize)
            transfer.givenUp = "larger than " + std::to_string(WZCloudService::C_MaxFileSize) + " bytes";
    }
    givenUp = transfer.givenUp;
    return givenUp.empty() ? transfer.body : QByteArray();
}

void WZGoogleService::watch_transfers()
{
    // The sign-in's refresh is a request in flight too.
    grant_watch();
    const WZDate now = WZDateUtils::now();
    // The replies to give up, each with whether it stalled (else it was
    // too slow as a whole).
    std::vector<std::pair<QPointer<QNetworkReply>, bool>> ended;
    for (auto& entry : m_transfers) {
        Transfer& transfer = entry.second;
        const qint64 moved = transfer.received + transfer.sent;
        if (moved - transfer.markBytes >= C_StallBytes) {
            transfer.markBytes = moved;
            transfer.markTime = now;
        }
        if (!transfer.givenUp.empty())
            continue;
        const bool stalled = now - transfer.markTime >= WZDuration(C_StallSecs);
        const WZDuration allowed(static_cast<long>(C_TransferGraceSecs + moved / C_MinTransferRate));
        if (stalled || now - transfer.started > allowed)
            ended.emplace_back(const_cast<QNetworkReply*>(entry.first), stalled);
    }
    for (const auto& end : ended) {
        QNetworkReply* reply = end.first.data();
        const auto found = m_transfers.find(reply);
        if (reply == nullptr || found == m_transfers.end())
            continue;
        const std::string what = what_of(reply);
        found->second.givenUp = end.second ? "the web drive stopped answering" : "the web drive answered too slowly";
        // A push is told by its own end (once until a push gets through),
        // whatever else was given up before.
        const bool push = reply->property(C_PushProperty).toBool();
        reply->abort(); // its slot puts the file back to be tried again
        if (!push && !m_stallTold) {
            m_stallTold = true;
            wzhandle_error(wzwarnuser(WZErrC_FileRead, WZ_HERE,
                                      "The web drive %s while %s was on its way. That transfer was given up and is "
                                      "tried again later; the other files go on.",
                                      end.second ? "stopped answering" : "answered too slowly", what.c_str()),
                           WZErrSeverityWarning);
        }
    }
    if (m_transfers.empty())
        m_transferTimer.stop();
}

int WZGoogleService::remote_start()
{
    if (!is_authorised()) {
        // The drive kept refusing the sign-in: once the wait is over it is
        // tried again, with the refresh token first.
        if (m_signIn.resume(WZDateUtils::now())) {
            const int ret = WZ_PASS_ON(sign_in());
            if (iswzwarn(ret))
                return ret;
        }
        return WZErrC_ok;
    }
    // A held token past its expiry would be refused: renew it first.
    if (m_signIn.past_expiry(WZDateUtils::now())) {
        const int ret = WZ_PASS_ON(sign_in());
        if (ret != WZErrC_ok)
            return iswzwarn(ret) ? ret : WZErrC_ok;
    }
    // A listing still under way is left to end or to be given up by the
    // watch of the transfers: abandoned at every cycle, one of a drive that
    // does not answer would never be found failing.
    if (listing_in_progress())
        return WZErrC_ok;
    return WZ_PASS_ON(list_drive());
}

int WZGoogleService::list_drive()
{
    if (m_listReply) {
        // A listing still running is abandoned.
        QNetworkReply* old = m_listReply.data();
        old->disconnect(this);
        m_transfers.erase(old);
        old->abort();
        old->deleteLater();
    }
    QNetworkReply* reply = watch(flow()->get(QUrl(m_apiUrl + QString::fromStdString(C_ListFiles)), QVariantMap()));
    // A listing given up is told as the pushes it holds back (see
    // list_complete), once with every other failure of the drive.
    reply->setProperty(C_PushProperty, true);
    m_listReply = reply;
    on_end(reply, [this](QNetworkReply* ended, const QByteArray& body, const std::string& givenUp) {
        list_complete(ended, body, givenUp);
    });
    return WZErrC_ok;
}

void WZGoogleService::on_end(QNetworkReply* reply, const Ending& end)
{
    connect(reply, &QNetworkReply::finished, this, [this, reply, end]() {
        // A reply given up just as it ended tells its end twice: the second
        // would read as a failure with nothing to read.
        if (reply->property(C_HandledProperty).toBool())
            return;
        reply->setProperty(C_HandledProperty, true);
        reply->deleteLater();
        // The drive's clock as it answered: the reference for this one's,
        // judging the documents whose copies go to the drive.
        const QDateTime date = QDateTime::fromString(QString::fromLatin1(reply->rawHeader("Date")), Qt::RFC2822Date);
        if (date.isValid())
            WZGCloudService::instance()->reference_clock().observe(WZDateUtils::from_qdatetime(date),
                                                                   WZDateUtils::now(), "the web drive",
                                                                   /*trusted=*/true);
        std::string givenUp;
        const QByteArray body = take_body(reply, givenUp);
        // Any whole answer to a request sent after the last push failed is
        // a sign that the drive heals, whatever failed: a push held by
        // failures waits no longer (the telling stays as it was). One sent
        // before says nothing of the failure.
        if (givenUp.empty() && reply->property(C_SentProperty).toLongLong() > m_sentAtPushFailure
            && complete_reply(reply, body))
            m_pushRetry.end_wait();
        end(reply, body, givenUp);
    });
}

void WZGoogleService::on_file_end(QNetworkReply* reply, const WZWebFile& file, void (WZWebFile::*restore)(),
                                  const char* failure, Step step)
{
    reply->setProperty(C_PathProperty, QString::fromStdString(file.get_pathname()));
    reply->setProperty(C_PushProperty, restore == &WZWebFile::restore_push);
    const bool byId = step == &WZGoogleService::upload_complete || step == &WZGoogleService::update_complete;
    if (byId)
        reply->setProperty(C_IdProperty, QString::fromStdString(file.get_id()));
    on_end(reply, [this, restore, failure, step, byId](QNetworkReply* ended, const QByteArray& body,
                                                       const std::string& givenUp) {
        const auto tell = [this, ended, restore, failure](const std::string& why, bool gaveUp) {
            const std::string what = what_of(ended);
            log(std::string(failure) + " (" + what + ": " + why + ")");
            // A failed download is tried again once a wait is over, longer
            // while downloads keep failing; it holds back no push. However
            // it failed (refused, reset, an error answer, or begun and not
            // whole), the file's copy is not here: the second failure in a
            // row of one version is told as a copy that does not read. A
            // transfer the watch gave up was told by the watch.
            if (restore == &WZWebFile::restore_pull) {
                (void)m_pullRetry.failed(WZDateUtils::now());
                const int status = ended->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                WZWebFile* file = file_of(*this, ended);
                if (file != nullptr && !gaveUp)
                    download_damaged(*file, ended->property(C_VersionProperty).toByteArray(),
                                     status >= 200 && status <= 299 ? std::string("came cut short")
                                                                    : "failed (" + why + ")");
            }
            if (restore != &WZWebFile::restore_push)
                return;
            push_failed(what, why);
        };
        if (byId && givenUp.empty() && id_gone(ended))
            return;
        if (!failed(ended, body, givenUp, restore, tell) && (this->*step)(ended, body))
            emit state_changed();
    });
}

void WZGoogleService::push_failed(const std::string& what, const std::string& why)
{
    // A failed push waits before it is tried again, longer while the drive
    // keeps failing; told once until every push got through, whatever the
    // failure (a refusal, a reset, no answer, a drive out of reach).
    m_sentAtPushFailure = m_sent;
    if (!m_pushRetry.failed(WZDateUtils::now()))
        return;
    wzhandle_error(wzwarnuser(WZErrC_FileWrite, WZ_HERE,
                              "Could not send %s to the web drive: %s. The changes are saved here and are sent again "
                              "until the drive takes them.",
                              what.c_str(), why.c_str()),
                   WZErrSeverityWarning);
}

bool WZGoogleService::id_gone(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    WZWebFile* file = file_of(*this, reply);
    if (status != 404 || file == nullptr)
        return false;
    // An answer for an id the file no longer holds (a second push to it was
    // on its way when the first answer made the file be looked up): the
    // deletion it tells is being made good; the push under way sends it.
    if (reply->property(C_IdProperty).toString().toStdString() != file->get_id())
        return true;
    // Deleted on the drive (by hand, or by another device): the push looks
    // the title up and makes the file again, as a first push does; once
    // at once, and after a second such answer at the next cycles, so that
    // a drive that keeps answering so is not asked without end.
    file->forget_id();
    if (!m_lookedUpAgain.insert(file->get_filename()).second)
        return false;
    log("The web drive no longer has " + file->get_filename() + "; it is looked up by its name and sent again.");
    file->restore_push();
    wzhandle_error(WZ_CATCH_VALUE(push(*file)), WZErrSeverityWarning);
    emit state_changed();
    return true;
}

bool WZGoogleService::failed(QNetworkReply* reply, const QByteArray& body, const std::string& givenUp,
                             void (WZWebFile::*restore)(), const std::function<void(const std::string&, bool)>& tell)
{
    if (givenUp.empty() && complete_reply(reply, body))
        return false;
    WZWebFile* file = restore != nullptr ? file_of(*this, reply) : nullptr;
    if (file != nullptr)
        (file->*restore)();
    // A transfer given up here was told by the watch (a push's by tell); a
    // refused sign-in by its own path.
    if (!givenUp.empty())
        tell(givenUp, true);
    else if (!auth_refused(reply, body))
        tell(failure_reason(reply, body), false);
    emit state_changed();
    return true;
}

void WZGoogleService::list_complete(QNetworkReply* reply, const QByteArray& body, const std::string& givenUp)
{
    if (reply != m_listReply.data())
        return;
    m_listReply = nullptr;
    m_listed = false;
    const auto tell = [this](const std::string& why, bool gaveUp) {
        log((gaveUp ? "The web drive listing was given up: " : "The web drive listing failed: ") + why + ".");
        m_listFailure = why;
        // No push goes out without a good listing: one that is due has
        // failed as surely as a refused upload.
        for (int i = 0; i < m_file.size(); ++i) {
            WZWebFile& file = *m_file[i];
            if (!file.needs_push() || file.push_failed())
                continue;
            file.restore_push();
            push_failed(file.get_filename(), why);
        }
    };
    // The connection brought it whole, and it is no JSON object: it came
    // cut short with no length announced, or changed on its way.
    if (givenUp.empty() && whole_reply(reply, body) && !QJsonDocument::fromJson(body).isObject())
        listing_damaged("came cut short or changed on its way");
    if (failed(reply, body, givenUp, nullptr, tell))
        return;
    WZDriveListing listing;
    if (!listing.read(body)) {
        // As one cut short: nothing is listed, and no push goes out on it.
        listing_damaged("could not be read");
        tell("the web drive's list of files could not be read", false);
        emit state_changed();
        return;
    }
    m_signIn.accepted();
    m_listed = true;
    m_lastList = WZDateUtils::now();
    // The drive answers again after listings failed: what they held back
    // goes now, not after the wait their failures started.
    const bool healed = !m_listFailure.empty();
    m_listFailure.clear();
    m_listDamaged = false;
    if (m_read)
        m_read(std::string());
    for (const WZDriveListing::Entry& item : listing.entries()) {
        // A title the sync does not use is not fetched; one the folder
        // holds is still matched, so that no push makes it again.
        if (m_wanted && !m_wanted(item.title) && find_file(item.title) == nullptr)
            continue;
        // The title becomes a file name in the mirror folder.
        if (!WZWebFile::is_plain_name(item.title)) {
            if (m_skippedNames.insert(item.title).second)
                log("Skipped the web drive file \"" + wz_short_text(item.title, C_LoggedNameChars)
                    + "\": not a plain file name, or too long for one.");
            continue;
        }
        WZWebFile* file = find_file(item.title);
        if (file == nullptr) {
            file = new WZWebFile(WZFile(m_dir + "/" + item.title));
            apply_rules(*file);
            m_file.push_back(file);
        }
        (void)file->update_remote(item.id, item.modified, item.md5); // always WZErrC_ok
    }
    // A file of which this host has no record and which the drive does not
    // hold is new to the drive: the next cycle sends it.
    for (int i = 0; i < m_file.size(); ++i)
        m_file[i]->not_listed();
    save_records();
    // A push whose answer was lost may be found in step.
    pushes_through();
    // A merged file is sent only now, when this listing has shown that the
    // drive holds no version of it that this host has not merged in. After
    // failures (of listings, or of pushes while the listings answered)
    // every push they held back goes now: the drive answers whole, and one
    // that waits for its pull (a merged file) does not wait out the
    // back-off.
    const bool held = healed || (push_refused() && !m_pushRetry.waiting(WZDateUtils::now()));
    if (held) {
        m_pushRetry.end_wait();
        retry_pushes();
    }
    for (int i = 0; i < m_file.size() && !held; ++i) {
        if (m_file[i]->merges() && m_file[i]->needs_push())
            wzhandle_error(WZ_CATCH_VALUE(push(*m_file[i])), WZErrSeverityWarning);
    }
    const int value = WZ_CATCH_VALUE(remote_complete());
    // A sync time that cannot be stored (a full disk, a settings file that
    // cannot be written) never leaves this network handler as an exception
    // and never ends the program: it is told once until one is stored, and
    // the syncs go on.
    if (wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning) {
        const int stored = WZ_CATCH_VALUE(write_date_setting(C_LastSyncTag, WZDateUtils::now()));
        if (!iswzwarn(stored)) {
            m_syncTimeTold = false;
        } else if (m_syncTimeTold) {
            (void)wzlog_error(stored); // told before: to the log only
        } else {
            m_syncTimeTold = true;
            (void)wzhandle_error(stored, WZErrSeverityFatal); // told; only a fatal error ends the program
        }
    }
    emit state_changed();
}

QNetworkReply* WZGoogleService::send_json(const QString& method, const QUrl& url, const QVariantMap& body)
{
    return watch(method == "POST" ? flow()->post(url, body) : flow()->put(url, body));
}

int WZGoogleService::push(WZWebFile& file)
{
    if (file.is_uploading())
        return WZErrC_okNotFinished;
    if (file.push_failed() && !m_retryNow && m_pushRetry.waiting(WZDateUtils::now()))
        return WZErrC_okNotFinished;
    if (!m_listed || !is_authorised()) {
        // The drive could not be listed or signed in to (not reached,
        // failing): the push fails with that, as surely as a refused upload,
        // from the program's first cycle on. It waits for the back-off, says
        // it is not sent, and is told once; it does not sit due as if on its
        // way.
        if (!m_listFailure.empty() && file.needs_push()) {
            file.restore_push();
            push_failed(file.get_filename(), m_listFailure);
            emit state_changed();
        }
        return WZErrC_okNotFinished;
    }
    // A write while the file is being looked up or made waits for its
    // identifier: a second lookup would make the file twice.
    if (file.get_id().empty() && making(file))
        return WZErrC_okNotFinished;
    if (!file.get_id().empty()) {
        const int ret = WZ_PASS_ON(upload(file));
        if (ret != WZErrC_ok)
            return ret;
    } else {
        QNetworkReply* reply = watch(flow()->get(QUrl(m_apiUrl + QString::fromStdString(C_ListFiles)),
                                                 QVariantMap{{"q", title_query(file.get_filename())}}));
        reply->setProperty(C_MakingProperty, true);
        on_file_end(reply, file, &WZWebFile::restore_push,
                    "Looking up a file on the web drive failed; it is tried again later.",
                    &WZGoogleService::lookup_complete);
    }
    file.start_push();
    emit state_changed();
    return WZErrC_ok;
}

bool WZGoogleService::making(const WZWebFile& file) const
{
    const QString path = QString::fromStdString(file.get_pathname());
    for (const auto& transfer : m_transfers) {
        const QNetworkReply* reply = transfer.first;
        if (reply->property(C_MakingProperty).toBool() && reply->property(C_PathProperty).toString() == path)
            return true;
    }
    return false;
}

int WZGoogleService::create(WZWebFile& file)
{
    if (!QFileInfo(QString::fromStdString(file.get_pathname())).isReadable()) {
        log("Could not read " + file.get_filename() + " to send it to the web drive; it is tried again later.");
        return WZErrC_okNotFinished;
    }
    const QString title = QString::fromStdString(file.get_filename());
    QVariantMap body;
    body.insert("title", title);
    body.insert("originalFilename", title);
    body.insert("modifiedDate", to_utc(file.get_modified() - WZDuration(1)));
    body.insert("createdDate", to_utc(file.get_modified()));
    QVariantMap parent;
    parent.insert("id", "appDataFolder");
    body.insert("parents", QVariantList{parent});
    QNetworkReply* reply = send_json("POST", QUrl(m_apiUrl + QString::fromStdString(C_CreateFile)), body);
    reply->setProperty(C_MakingProperty, true);
    on_file_end(reply, file, &WZWebFile::restore_push,
                "Creating a file on the web drive failed; it is tried again later.", &WZGoogleService::create_complete);
    return WZErrC_ok;
}

bool WZGoogleService::send(WZWebFile& file, int (WZGoogleService::*request)(WZWebFile&))
{
    const int value = WZ_CATCH_VALUE((this->*request)(file));
    if (value == WZErrC_okNotFinished)
        file.restore_push();
    return wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning;
}

int WZGoogleService::upload(WZWebFile& file)
{
    // Read whole now: a file that cannot be read must not replace the
    // remote content with nothing.
    QFile local(QString::fromStdString(file.get_pathname()));
    QByteArray bytes;
    bool ok = local.open(QIODevice::ReadOnly);
    if (ok) {
        bytes = local.readAll();
        ok = local.error() == QFileDevice::NoError && bytes.size() == local.size();
    }
    if (!ok) {
        log("Could not read " + file.get_filename() + " to send it to the web drive; it is tried again later.");
        return WZErrC_okNotFinished;
    }
    QUrl url(m_apiUrl + QString::fromStdString(C_UploadFile)
             + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(file.get_id()))));
    url.setQuery("uploadType=media&modifiedDateBehavior=noChange");
    QNetworkReply* reply = watch(flow()->put(url, bytes));
    // The version the drive holds once this push is through.
    reply->setProperty(C_DigestProperty, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    on_file_end(reply, file, &WZWebFile::restore_push,
                "Sending a file to the web drive failed; it is tried again later.", &WZGoogleService::upload_complete);
    return WZErrC_ok;
}

int WZGoogleService::update_metadata(const WZWebFile& file, const QByteArray& sentDigest)
{
    const QString title = QString::fromStdString(file.get_filename());
    QVariantMap body;
    body.insert("title", title);
    body.insert("originalFilename", title);
    const WZDate pushed = file.push_time();
    body.insert("modifiedDate", to_utc(pushed));
    QNetworkReply* reply = send_json(
        "PUT",
        QUrl(m_apiUrl + QString::fromStdString(C_UpdateFile)
             + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(file.get_id())))),
        body);
    reply->setProperty(C_ModifiedProperty, QVariant::fromValue<qlonglong>(pushed.get_time_t()));
    reply->setProperty(C_DigestProperty, sentDigest);
    // A failed update of the details makes the whole push again: the
    // content alone does not tell other hosts.
    on_file_end(reply, file, &WZWebFile::restore_push,
                "Updating a file's details on the web drive failed; it is tried again later.",
                &WZGoogleService::update_complete);
    return WZErrC_ok;
}

bool WZGoogleService::lookup_complete(QNetworkReply* reply, const QByteArray& body)
{
    WZWebFile* file = file_of(*this, reply);
    WZDriveListing listing;
    if (!listing.read(body)) {
        if (file != nullptr)
            file->restore_push();
        log("The web drive's answer to a lookup could not be read; it is asked for again later.");
        return true;
    }
    if (file != nullptr && file->is_uploading()) {
        for (const WZDriveListing::Entry& item : listing.entries()) {
            if (item.title == file->get_filename())
                file->set_id(item.id);
        }
        return send(*file, file->get_id().empty() ? &WZGoogleService::create : &WZGoogleService::upload);
    }
    return true;
}

bool WZGoogleService::create_complete(QNetworkReply*, const QByteArray& body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const std::string title = object.value("title").toString().toStdString();
    const std::string id = object.value("id").toString().toStdString();
    for (int i = 0; i < m_file.size(); ++i) {
        WZWebFile& file = *m_file[i];
        if (file.get_filename() != title)
            continue;
        file.set_id(id);
        if (!send(file, &WZGoogleService::upload))
            return false;
    }
    return true;
}

bool WZGoogleService::upload_complete(QNetworkReply* reply, const QByteArray&)
{
    // The file the upload went out for, not the title the answer names
    // (given on the drive meanwhile): the details it sends put the title
    // back, and no file waits for details that never go.
    WZWebFile* file = file_of(*this, reply);
    if (file == nullptr)
        return true;
    const int value = WZ_CATCH_VALUE(update_metadata(*file, reply->property(C_DigestProperty).toByteArray()));
    // The file stays uploading until the drive has its time: until then
    // other hosts see no change, so a program ending now must wait.
    return wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning;
}

bool WZGoogleService::update_complete(QNetworkReply* reply, const QByteArray&)
{
    WZWebFile* file = file_of(*this, reply);
    if (file != nullptr)
        m_lookedUpAgain.erase(file->get_filename());
    if (file != nullptr && file->is_uploading()) {
        // The time the drive was given, which the next listing shows.
        WZDate pushed;
        pushed.set_time_t(static_cast<long>(reply->property(C_ModifiedProperty).toLongLong()), WZDate::C_LocalTime);
        file->mark_pushed(pushed, reply->property(C_DigestProperty).toByteArray());
        save_records();
    }
    pushes_through();
    return true;
}

int WZGoogleService::pull(WZWebFile& file)
{
    if (!m_listed || !is_authorised())
        return WZErrC_okNotFinished;
    QNetworkReply* reply = watch(
        flow()->get(QUrl(m_apiUrl + QString::fromStdString(C_UpdateFile)
                         + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(file.get_id())))),
                    QVariantMap{{"alt", "media"}}));
    reply->setProperty(C_MediaProperty, true);
    reply->setProperty(C_VersionProperty, file.listed_digest());
    // Only a complete, error-free download of the version listed replaces
    // the local file. The next listing tries again, after the timer's
    // growing wait.
    on_file_end(reply, file, &WZWebFile::restore_pull,
                "A download from the web drive failed or was cut short; it is tried again later.",
                &WZGoogleService::download_complete);
    file.start_pull();
    emit state_changed();
    return WZErrC_ok;
}

bool WZGoogleService::download_complete(QNetworkReply* reply, const QByteArray& body)
{
    // The download ends for the file it went out for, whatever holds the
    // id now: found by the id, a file whose id changed meanwhile (made
    // again on the drive) stayed downloading for good. Content of an id
    // the file no longer has is not taken: it is pulled again.
    const std::string id = reply->url().path(QUrl::FullyDecoded).section('/', -1).toStdString();
    WZWebFile* file = file_of(*this, reply);
    if (file != nullptr && file->get_id() != id) {
        log("The web drive gave " + file->get_filename()
            + " a new identifier while it came down; it is fetched again.");
        file->restore_pull();
        return true;
    }
    // Only the version the listing gave is taken: a body of another digest
    // came cut short (an answer of no announced length ends with its
    // connection, and so does a reset), or changed on its way, or is a
    // version newer than listed; it is fetched again after the wait.
    const QByteArray version = reply->property(C_VersionProperty).toByteArray();
    if (file != nullptr && !version.isEmpty() && QCryptographicHash::hash(body, QCryptographicHash::Md5) != version) {
        file->restore_pull();
        log("A download from the web drive was not the version listed; it is fetched again later ("
            + file->get_filename() + ").");
        (void)m_pullRetry.failed(WZDateUtils::now()); // told by download_damaged when it keeps on
        download_damaged(*file, version, "came cut short or changed on its way");
        const int value = WZ_CATCH_VALUE(remote_complete());
        return wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning;
    }
    if (file != nullptr && newer_write_kept(*file)) {
        // The drive's version is no newer than this host's write, which is
        // sent in its place.
        file = nullptr;
    }
    if (file != nullptr) {
        const std::unique_ptr<QByteArray> merged = merged_text(*file, body);
        const int value = WZ_CATCH_VALUE(file->complete_pull(body, merged.get()));
        if (wzhandle_error(value, WZErrSeverityWarning) >= WZErrSeverityWarning)
            return false;
        if (m_read)
            m_read(file->get_filename());
        if (file->needs_push()) {
            // The merge holds what the drive lacks: this host's to send,
            // now that the drive's version is in.
            note_written(file->get_filename(), merged->toStdString());
            wzhandle_error(WZ_CATCH_VALUE(push(*file)), WZErrSeverityWarning);
        }
        save_records();
    }
    pulls_through();
    const int value = WZ_CATCH_VALUE(remote_complete());
    return wzhandle_error(value, WZErrSeverityWarning) < WZErrSeverityWarning;
}

void WZGoogleService::listing_damaged(const std::string& why)
{
    log("The web drive listing " + why + "; it is asked for again later.");
    // One alone may be a glitch of the connection; the drive's own version
    // is not in doubt, as a download's may be.
    const bool again = m_listDamaged;
    m_listDamaged = true;
    if (again && m_damaged)
        m_damaged(std::string(), "the web drive's list of files " + why + ", also when asked for again.");
}

void WZGoogleService::download_damaged(WZWebFile& file, const QByteArray& version, const std::string& why)
{
    if (file.damaged_again(version) && m_damaged)
        m_damaged(file.get_filename(), "its download from the web drive " + why + ", also when fetched again.");
}

bool WZGoogleService::pull_waits(const WZWebFile& file) const
{
    return file.pull_failed() && m_pullRetry.waiting(WZDateUtils::now());
}

void WZGoogleService::pulls_through()
{
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->pull_failed())
            return;
    }
    m_pullRetry.succeeded();
}
