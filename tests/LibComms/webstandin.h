// A stand-in for the web drive and its OAuth2 provider, served by the test
// process itself on 127.0.0.1 (a random port): the five drive requests, the
// consent page and the token endpoint. It records every request and can
// refuse, fail, cut or hold the next answers to a path.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <vector>

class QNetworkAccessManager;

namespace wztest {

class WebStandIn : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QString path;                         // decoded path
        QString query;                        // the query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray line; // the request line as sent
    };

    struct RemoteFile
    {
        QString id;
        QString title;
        QByteArray content;
        QString modified; // ISO 8601, as the drive gives it
        bool trashed = false;
        bool downloadable = true;
    };

    WebStandIn();
    ~WebStandIn() override;

    quint16 port() const { return m_server.isListening() ? m_server.serverPort() : m_port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Another host's file on the drive.
    void seed(const QString& id, const QString& title, const QByteArray& content, const QString& modified,
              bool trashed = false, bool downloadable = true);
    QMap<QString, RemoteFile>& files() { return m_files; }
    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requests_to(const QString& pathPrefix, const QByteArray& method = QByteArray()) const;
    void clear_requests() { m_requests.clear(); }

    // The next `count` requests whose path starts with the prefix get this
    // status and a small error body, or the body given.
    void fail_next(const QString& pathPrefix, int status, int count = 1, const QByteArray& method = QByteArray(),
                   const QByteArray& body = QByteArray());
    // Ends every failure, reset, cut, change and trickle still to come.
    void clear_failures()
    {
        m_failures.clear();
        m_resets.clear();
        m_cuts.clear();
        m_changes.clear();
        m_trickles.clear();
    }
    // While on, every connection is refused (the open ones are closed), as
    // a drive that cannot be reached; off listens again on the same port.
    void refuse_connections(bool on);
    // The next download (GET) of the prefix sends its head and then one
    // byte of its body every 100 ms, as a stalled connection does.
    void trickle_next(const QString& pathPrefix);
    // The next answer to the prefix is a body of `sent` bytes, announced as
    // `declared` bytes (none announced when negative), sent in pieces as
    // the client takes them.
    void oversize_next(const QString& pathPrefix, qint64 declared, qint64 sent);
    // The next answer to the prefix announces more bytes than it sends,
    // then the connection closes.
    void cut_next(const QString& pathPrefix);
    // The next `count` downloads (GET) of the prefix come whole, with one
    // byte of their body changed, as a file changed on its way.
    void change_next(const QString& pathPrefix, int count = 1);
    // Where a reset cuts the answer: right after the request was read (no
    // answer at all), after the answer's head (none of its body sent), or
    // after the head and half the body.
    enum ResetPoint { E_AfterRequest, E_AfterHead, E_AfterHalfBody };
    // The next `count` requests to the prefix (of that method; any when
    // none is given) are not answered whole: the connection is reset at
    // that point (the client may send a request again on its own). The
    // head announces the body's length, or none (`announced` false: the end
    // of the connection ends the body, as a server streaming its answer
    // sends it; the connection is then closed in order, not reset, so that
    // the client takes what was sent for the whole answer).
    void reset_next(const QString& pathPrefix, int count = 1, ResetPoint at = E_AfterRequest, bool announced = true,
                    const QByteArray& method = QByteArray());
    // Runs once, just after the next listing was made (as a change on the
    // drive that the client does not know of).
    std::function<void()> afterListing;
    // The next answer to the prefix sends its head, announcing `declared`
    // bytes, and then only the bytes send_paced gives it: a connection
    // exactly as slow as the test makes it.
    void pace_next(const QString& pathPrefix, qint64 declared);
    // Sends n more bytes of the paced answer; false when none is open.
    bool send_paced(qint64 n);
    // Answers to the prefix wait until release_held.
    void hold(const QString& pathPrefix);
    void release_held();
    int held_count() const { return m_held.size(); }

    // The listing gives each file's MD5 digest ("md5Checksum"), as the
    // drive does.
    bool listDigests = true;
    // A file made here gets this and a number as its id. Stand-ins that
    // follow each other in one process count from 1 alike: one standing
    // for another drive than an earlier one takes its own, as two drives
    // never share an id.
    QString idPrefix = "id";

    // OAuth2 behaviour.
    QString consentError;     // answer the consent page with this error
    bool wrongState = false;  // answer with a state that was not sent
    bool refuseToken = false; // the token endpoint answers 400
    QString accessToken = "access-1";
    QString refreshToken = "refresh-1";
    QString refreshAnswerToken; // a refresh token sent with a refreshed access token
    int expiresIn = 3600;

    // Every answer carries the time in its "Date" header, as a drive's
    // answers carry its clock; none while no time is set (an invalid one).
    void set_date(const QDateTime& date) { m_date = date; }

private:
    struct Held
    {
        QTcpSocket* socket;
        QByteArray response;
    };
    struct Oversize
    {
        QString prefix;
        qint64 declared;
        qint64 sent;
    };

    void on_connection();
    void on_data(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const Request& request);
    bool take_special(QTcpSocket* socket, const Request& request, const QByteArray& body, int status);
    QByteArray answer(const Request& request, int& status);
    QByteArray response(int status, const QByteArray& body, const QByteArray& extraHeaders, qint64 length) const;
    // The request is one a reset cuts: its answer, whole, up to the point of
    // the reset is sent, then the connection is reset. True when it was.
    bool take_reset(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QMap<QString, RemoteFile> m_files;
    QList<Request> m_requests;
    struct Failure
    {
        QString prefix;
        int status;
        QByteArray method;
        QByteArray body;
    };
    QList<Failure> m_failures;
    QList<QString> m_cuts;
    QList<QString> m_changes;
    struct Reset
    {
        QString prefix;
        ResetPoint at;
        bool announced;
        QByteArray method;
    };
    QList<Reset> m_resets;
    QList<QString> m_trickles;
    QList<Oversize> m_oversizes;
    QList<QString> m_holds;
    QList<Held> m_held;
    QList<QPair<QString, qint64>> m_paces;
    QPointer<QTcpSocket> m_paced;
    int m_nextId = 1;
    quint16 m_port = 0;
    QDateTime m_date;
    int m_codeCount = 0;
};

// The points at which the drive fails, for tables of tests: every request
// to a path from then on has its connection reset right after the request
// was read, after the answer's head, or after half the answer's body; or
// every connection is refused; or the answer is 503, or a full drive; or
// there is no answer at all.
struct FailurePoint
{
    const char* name;
    std::function<void(WebStandIn&, const QString& prefix)> fail;
    bool takes;     // the drive takes the request though its answer is lost
    bool held;      // the answers are held (the drive may have taken them)
    bool driveOnly; // the drive's own failure, not one of its sign-in server
    // The answer ends with its connection, no length announced: as far as
    // the client can tell it came whole, and a listing so cut short did not
    // read (it is told as damaged).
    bool seemsWhole = false;
};
std::vector<FailurePoint> failure_points();
// The drive heals: whatever failed answers again.
void heal(WebStandIn& server);

// Runs the event loop until the condition holds or the time runs out;
// true when it holds. The default bound only ends a failing wait: it is
// wide, for a machine under load.
bool wait_until(const std::function<bool()>& condition, int timeoutMs = 30000);

// Runs every event that is already due (posted events, deferred deletions,
// sockets and timers that are ready) until none is left: what the code
// under test set going in this thread has then happened, and a test can
// assert that something did not, without waiting a time.
void drain_events();

// A browser for the sign-in: fetches the consent page and follows its
// redirect to the listener, as the desktop's browser would.
class TestBrowser : public QObject
{
    Q_OBJECT

public:
    TestBrowser();
    ~TestBrowser() override;
    void open(const QUrl& url);
    QList<QUrl> opened;
    int finished = 0;
    int running = 0; // pages fetched and not yet answered
    bool follow = true;

private:
    QNetworkAccessManager* m_network;
};

// Counts the emissions of a signal.
struct SignalCount
{
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this]() { ++count; });
    }
    int count = 0;

private:
    QObject m_context;
};

} // namespace wztest
