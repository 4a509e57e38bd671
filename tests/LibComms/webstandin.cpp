/*
 * Runs an HTTP server on the loopback address that plays an OAuth sign-in and a drive's file API
 * from a table in memory, and spoils chosen answers as a test asked beforehand. Bytes gather per
 * connection until a request is whole; it is recorded, checked against queued resets and failures,
 * then answered from the table, and the answer may still be altered, slowed, cut or held. Faults
 * are matched by path prefix. Work is done in signal handlers, so nothing moves unless the event
 * loop turns, which the waiting helpers at the end see to.
 */
#include "tests/LibComms/webstandin.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace wztest {

WebStandIn::WebStandIn()
{
    // Port 0 lets the system pick a free one, so that test programs running side by side do not
    // collide.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &WebStandIn::on_connection);
}

WebStandIn::~WebStandIn()
{
    for (QTcpSocket* socket : m_buffers.keys()) {
        // Disconnected from this object first: abort() emits disconnected at once, and the handler
        // would edit m_buffers and m_held while the object is going away. That handler would also
        // have scheduled the deletion, so it is done by hand here.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_server.close();
}

void WebStandIn::seed(const QString& id, const QString& title, const QByteArray& content, const QString& modified,
                      bool trashed, bool downloadable)
{
    RemoteFile file;
    file.id = id;
    file.title = title;
    file.content = content;
    file.modified = modified;
    file.trashed = trashed;
    file.downloadable = downloadable;
    // The id is the key: seeding an id again replaces the file, while two files may share a title
    // under different ids.
    m_files[id] = file;
}

QList<WebStandIn::Request> WebStandIn::requests_to(const QString& pathPrefix, const QByteArray& method) const
{
    // Requests are recorded before any fault is applied, so those that were reset or refused are
    // found as well. An empty method matches any.
    QList<Request> found;
    for (const Request& request : m_requests) {
        if (request.path.startsWith(pathPrefix) && (method.isEmpty() || request.method == method))
            found.append(request);
    }
    return found;
}

void WebStandIn::fail_next(const QString& pathPrefix, int status, int count, const QByteArray& method,
                           const QByteArray& body)
{
    // One entry per request to spoil: with a count of 2, the next two matching requests fail and
    // the third gets the table's answer.
    for (int i = 0; i < count; ++i)
        m_failures.append({pathPrefix, status, method, body});
}

void WebStandIn::trickle_next(const QString& pathPrefix)
{
    m_trickles.append(pathPrefix);
}

void WebStandIn::oversize_next(const QString& pathPrefix, qint64 declared, qint64 sent)
{
    // The two sizes are independent, so an answer can announce less or more than it sends. A
    // negative declared size leaves the Content-Length header out.
    m_oversizes.append({pathPrefix, declared, sent});
}

void WebStandIn::cut_next(const QString& pathPrefix)
{
    m_cuts.append(pathPrefix);
}

void WebStandIn::change_next(const QString& pathPrefix, int count)
{
    for (int i = 0; i < count; ++i)
        m_changes.append(pathPrefix);
}

void WebStandIn::reset_next(const QString& pathPrefix, int count, ResetPoint at, bool announced,
                            const QByteArray& method)
{
    for (int i = 0; i < count; ++i)
        m_resets.append({pathPrefix, at, announced, method});
}

void WebStandIn::refuse_connections(bool on)
{
    if (!on) {
        if (!m_server.isListening())
            m_server.listen(QHostAddress::LocalHost, m_port);
        // The same port as before, so the address a client already holds works again.
        return;
    }
    // Refused already: the port to listen on again is kept.
    if (m_server.isListening())
        m_port = m_server.serverPort();
    m_server.close();
    // Closing the server only stops new connections; those already open are dropped here. abort()
    // removes the socket from m_buffers through the disconnect handler, hence the loop over a copy
    // of the keys.
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

void WebStandIn::pace_next(const QString& pathPrefix, qint64 declared)
{
    m_paces.append({pathPrefix, declared});
}

bool WebStandIn::send_paced(qint64 n)
{
    // A socket leaves m_buffers when it disconnects but is deleted only later, so a pointer that
    // is not null does not yet mean an open connection. False tells the caller that no paced
    // answer is under way. The bytes sent are not checked against the declared length.
    if (m_paced.isNull() || !m_buffers.contains(m_paced.data()))
        return false;
    m_paced->write(QByteArray(static_cast<int>(n), 'p'));
    return true;
}

void WebStandIn::hold(const QString& pathPrefix)
{
    // Unlike the queued faults, a hold is not used up by the request it meets: later ones with
    // this prefix wait too.
    m_holds.append(pathPrefix);
}

void WebStandIn::release_held()
{
    // The prefixes go first, so that requests arriving from now on are answered directly. The list
    // is emptied before the writes because the disconnect handler edits m_held, which must not
    // change under the loop.
    m_holds.clear();
    const QList<Held> held = m_held;
    m_held.clear();
    for (const Held& entry : held) {
        if (m_buffers.contains(entry.socket))
            entry.socket->write(entry.response);
    }
}

void WebStandIn::on_connection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The entry also marks the socket as open: send_paced(), release_held() and on_data() look
        // it up before they go on with a socket.
        m_buffers[socket] = QByteArray();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { on_data(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            // Backwards, so that removing an entry does not shift one still to be looked at.
            for (int i = m_held.size() - 1; i >= 0; --i) {
                if (m_held[i].socket == socket)
                    m_held.removeAt(i);
            }
            socket->deleteLater();
        });
    }
}

void WebStandIn::on_data(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A read may bring part of a request or several at once. What is incomplete stays in the
    // buffer for the next readyRead.
    while (true) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Request request;
        request.line = lines.value(0).trimmed();
        const QList<QByteArray> parts = request.line.split(' ');
        request.method = parts.value(0);
        const QUrl url = QUrl::fromEncoded(parts.value(1));
        request.path = url.path(QUrl::FullyDecoded);
        // Kept encoded: decoded here, a "%26" within a value would become a separator when
        // answer() splits the query.
        request.query = url.query(QUrl::FullyEncoded);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const int length = request.headers.value("content-length", "0").toInt();
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a
        // Content-Length of 20, the request is whole at 124 bytes, and just those are removed
        // below; a following request keeps its place.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests.append(request);
        handle(socket, request);
        // Handling may have aborted the connection, whose handler then removed the entry that the
        // buffer reference points to; another round would read freed memory.
        if (!m_buffers.contains(socket))
            return;
    }
}

// A negative length announces the body's real size; another value is sent as given, which lets
// callers promise more than they deliver.
QByteArray WebStandIn::response(int status, const QByteArray& body, const QByteArray& extraHeaders, qint64 length) const
{
    const QByteArray reason = status == 200 ? "OK" : status == 302 ? "Found" : "Error";
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    text += "Content-Type: application/json\r\n";
    text += "Content-Length: " + QByteArray::number(length < 0 ? body.size() : length) + "\r\n";
    // The C locale keeps day and month names in English, as HTTP demands, whatever the machine's
    // language.
    if (m_date.isValid())
        text += "Date: " + QLocale::c().toString(m_date.toUTC(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1() + "\r\n";
    text += extraHeaders;
    text += "\r\n";
    text += body;
    return text;
}

bool WebStandIn::take_reset(QTcpSocket* socket, const Request& request)
{
    for (int i = 0; i < m_resets.size(); ++i) {
        if (!request.path.startsWith(m_resets[i].prefix)
            || (!m_resets[i].method.isEmpty() && m_resets[i].method != request.method))
            continue;
        const Reset reset = m_resets[i];
        m_resets.removeAt(i);
        // A reset right after the request skips answer(), so the table stays as it was; the other
        // points run it, and an upload or creation has happened although the client never learns
        // of it.
        if (reset.at != E_AfterRequest) {
            // The answer the drive would give (the request takes effect, as
            // on a drive whose answer is lost on its way back), cut.
            int status = 200;
            const QByteArray body = answer(request, status);
            QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " OK\r\nContent-Type: application/json\r\n";
            head += reset.announced ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                    : QByteArray("Connection: close\r\n");
            head += "\r\n";
            // Half is rounded down: of 11 bytes, 5 are sent.
            socket->write(reset.at == E_AfterHead ? head : head + body.left(body.size() / 2));
            // abort() discards what Qt still buffers, so the bytes are handed to the system first.
            socket->flush();
            if (!reset.announced) {
                // The end of the connection ends an answer of no announced
                // length: closed in order, after what was sent, so that the
                // client takes it whole. A reset here would race the bytes
                // on their way: a client slow to read them (a busy machine)
                // would lose them to the reset and see a failed transfer.
                socket->disconnectFromHost();
                return true;
            }
        }
        // Closed at once with nothing kept to send: the client's end is
        // reset, after what was sent before.
        const linger now{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        // Closes the descriptor, which is when the linger setting acts, and emits disconnected, so
        // the caller finds the socket gone from m_buffers.
        socket->abort();
        return true;
    }
    return false;
}

void WebStandIn::handle(QTcpSocket* socket, const Request& request)
{
    if (take_reset(socket, request))
        return;
    // Answered without calling answer(): a refused creation or upload leaves no trace in the
    // table.
    for (int i = 0; i < m_failures.size(); ++i) {
        if (request.path.startsWith(m_failures[i].prefix)
            && (m_failures[i].method.isEmpty() || m_failures[i].method == request.method)) {
            const int status = m_failures[i].status;
            // Null and empty differ: a default-constructed body gets the standard text, for 503
            // {"error":{"code":503}}, while an empty but non-null one is sent empty.
            const QByteArray body = m_failures[i].body.isNull()
                                        ? "{\"error\":{\"code\":" + QByteArray::number(status) + "}}"
                                        : m_failures[i].body;
            m_failures.removeAt(i);
            socket->write(response(status, body, "", -1));
            return;
        }
    }
    int status = 200;
    QByteArray extra;
    QByteArray body = answer(request, status);
    for (int i = 0; i < m_changes.size(); ++i) {
        if (request.method == "GET" && request.path.startsWith(m_changes[i]) && !body.isEmpty()) {
            m_changes.removeAt(i);
            // One bit of the middle byte is flipped: "same\n" has 5 bytes, byte 2 is 'm', and the
            // client gets "saMe\n". The length stays right and the table keeps the true content,
            // so only a comparison with the listed digest shows the damage. An empty body leaves
            // the entry waiting for a later GET.
            body[body.size() / 2] = body[body.size() / 2] ^ 0x20;
            break;
        }
    }
    // For a redirect, answer() returns the target address as its body; it moves into the Location
    // header.
    if (status == 302) {
        extra = "Location: " + body + "\r\n";
        socket->write(response(302, QByteArray(), extra, -1));
        return;
    }
    if (take_special(socket, request, body, status))
        return;
    for (int i = 0; i < m_cuts.size(); ++i) {
        if (request.path.startsWith(m_cuts[i])) {
            m_cuts.removeAt(i);
            // More is announced than even the whole body: for 10 bytes, 20 are promised and 5
            // sent. The connection then closes in order, so the client sees a short answer rather
            // than a reset.
            socket->write(response(status, body.left(body.size() / 2), "Connection: close\r\n", body.size() + 10));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
    }
    const QByteArray full = response(status, body, "", -1);
    for (const QString& prefix : m_holds) {
        if (request.path.startsWith(prefix)) {
            // The answer is already computed: the request has taken effect, and what is released
            // later shows the table as it was now.
            m_held.append({socket, full});
            return;
        }
    }
    socket->write(full);
}

bool WebStandIn::take_special(QTcpSocket* socket, const Request& request, const QByteArray& body, int status)
{
    for (int i = 0; i < m_trickles.size(); ++i) {
        if (request.method != "GET" || !request.path.startsWith(m_trickles[i]))
            continue;
        m_trickles.removeAt(i);
        // The client waits for the body's size plus 1000 bytes but gets one byte every 100 ms, so
        // at least 100 seconds pass before the end. Data keeps coming, so a limit on silence
        // longer than that gap does not end the transfer; a limit on its total time does.
        socket->write(response(status, QByteArray(), "", body.size() + 1000));
        // A child of the socket, so the ticking ends with the connection.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket]() { socket->write("x"); });
        timer->start(100);
        return true;
    }
    for (int i = 0; i < m_paces.size(); ++i) {
        if (!request.path.startsWith(m_paces[i].first))
            continue;
        // Only the head goes out; the body comes from the test through send_paced(). One socket is
        // remembered, so a second paced answer takes the place of the first.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(m_paces[i].second) + "\r\n\r\n");
        m_paces.removeAt(i);
        m_paced = socket;
        return true;
    }
    for (int i = 0; i < m_oversizes.size(); ++i) {
        if (!request.path.startsWith(m_oversizes[i].prefix))
            continue;
        const Oversize big = m_oversizes[i];
        m_oversizes.removeAt(i);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        head += big.declared >= 0 ? "Content-Length: " + QByteArray::number(big.declared) + "\r\n"
                                  : QByteArray("Connection: close\r\n");
        socket->write(head + "\r\n");
        // Sent a piece at a time, as the client drains the socket.
        auto left = std::make_shared<qint64>(big.sent);
        // The counter is shared because connect() keeps its own copy of this lambda; the direct
        // call below and the later signals must count down the same number.
        const auto more = [socket, left]() {
            static const QByteArray piece(1 << 20, 'z');
            // Waits while more than one piece of 1 MiB is queued, so the socket buffers about two
            // at most, however large the answer. 2.5 MiB go out as 1, 1 and 0.5.
            if (*left <= 0 || socket->bytesToWrite() > piece.size())
                return;
            const qint64 n = std::min<qint64>(*left, piece.size());
            *left -= n;
            socket->write(piece.constData(), n);
            if (*left <= 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return true;
    }
    return false;
}

QByteArray WebStandIn::answer(const Request& request, int& status)
{
    const QUrlQuery query(request.query);
    if (request.path == "/o/oauth2/auth") {
        QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        QUrlQuery back;
        if (!consentError.isEmpty()) {
            back.addQueryItem("error", consentError);
        } else {
            back.addQueryItem("code", QStringLiteral("code-%1").arg(++m_codeCount));
        }
        // The client's own state is echoed, as OAuth requires; the other value lets a test see
        // whether the client compares it.
        back.addQueryItem("state", wrongState ? QStringLiteral("not-the-state")
                                              : query.queryItemValue("state", QUrl::FullyDecoded));
        redirect.setQuery(back);
        status = 302;
        return redirect.toEncoded();
    }
    if (request.path == "/token") {
        if (refuseToken) {
            status = 400;
            return "{\"error\":\"invalid_grant\"}";
        }
        const QUrlQuery form(QString::fromUtf8(request.body));
        QJsonObject object;
        object["access_token"] = accessToken;
        object["expires_in"] = expiresIn;
        object["token_type"] = "Bearer";
        // The code exchange brings a refresh token; a later refresh brings one only when the test
        // set it, as a provider that replaces the token would.
        if (form.queryItemValue("grant_type") == "authorization_code")
            object["refresh_token"] = refreshToken;
        else if (!refreshAnswerToken.isEmpty())
            object["refresh_token"] = refreshAnswerToken;
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    if (request.path == "/drive/v2/files" && request.method == "GET") {
        QJsonArray items;
        for (const RemoteFile& file : m_files) {
            QJsonObject item;
            item["id"] = file.id;
            item["title"] = file.title;
            item["modifiedDate"] = file.modified;
            // Trashed files stay in the listing with a mark, so leaving them out is up to the
            // client.
            if (file.trashed)
                item["explicitlyTrashed"] = true;
            if (file.downloadable)
                item["downloadUrl"] = base() + "/drive/v2/files/" + file.id + "?alt=media";
            if (listDigests)
                item["md5Checksum"] = QString::fromLatin1(
                    QCryptographicHash::hash(file.content, QCryptographicHash::Md5).toHex());
            items.append(item);
        }
        QJsonObject object;
        object["items"] = items;
        // The items are already collected, so a change made by the hook shows in the next listing,
        // not in this one. The hook is cleared before the call: it runs once, and may install a
        // new one.
        if (afterListing) {
            const std::function<void()> after = afterListing;
            afterListing = nullptr;
            after();
        }
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    if (request.path == "/drive/v2/files" && request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        RemoteFile file;
        // Creation stores title and time only; the content stays empty until an upload to the
        // returned id.
        file.id = idPrefix + QString::number(m_nextId++);
        file.title = body.value("title").toString();
        file.modified = body.value("modifiedDate").toString();
        m_files[file.id] = file;
        QJsonObject object;
        object["id"] = file.id;
        object["title"] = file.title;
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    const QString uploadPrefix = "/upload/drive/v2/files/";
    const QString filePrefix = "/drive/v2/files/";
    QString id;
    if (request.path.startsWith(uploadPrefix))
        id = request.path.mid(uploadPrefix.size());
    else if (request.path.startsWith(filePrefix))
        id = request.path.mid(filePrefix.size());
    if (id.isEmpty() || !m_files.contains(id)) {
        status = 404;
        return "{\"error\":{\"code\":404}}";
    }
    RemoteFile& file = m_files[id];
    if (request.method == "GET")
        return file.content;
    // Any method but GET counts as a write. An upload replaces the content and leaves the time
    // alone, a metadata request does the reverse, so the table shows which of the two steps a
    // client completed.
    if (request.path.startsWith(uploadPrefix))
        file.content = request.body;
    else
        file.modified = QJsonDocument::fromJson(request.body).object().value("modifiedDate").toString();
    QJsonObject object;
    object["id"] = file.id;
    object["title"] = file.title;
    object["modifiedDate"] = file.modified;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::vector<FailurePoint> failure_points()
{
    const QByteArray quota =
        "{\"error\":{\"errors\":[{\"domain\":\"usageLimits\",\"reason\":\"storageQuotaExceeded\"}],\"code\":403}}";
    const auto reset = [](WebStandIn::ResetPoint at, bool announced) {
        // The count is far above what retries use up, so the fault lasts until heal() ends it.
        // Both values are captured by copy because the returned function outlives this call.
        return [at, announced](WebStandIn& s, const QString& prefix) { s.reset_next(prefix, 100000, at, announced); };
    };
    return {
        {"reset after the request was read", reset(WebStandIn::E_AfterRequest, true), false, false, false},
        {"reset after the answer's head", reset(WebStandIn::E_AfterHead, true), true, false, false},
        {"reset after half the answer", reset(WebStandIn::E_AfterHalfBody, true), true, false, false},
        {"reset after the head of an answer of no announced length", reset(WebStandIn::E_AfterHead, false), true, false,
         false, true},
        {"reset after half an answer of no announced length", reset(WebStandIn::E_AfterHalfBody, false), true, false,
         false, true},
        {"every connection refused", [](WebStandIn& s, const QString&) { s.refuse_connections(true); }, false, false,
         false},
        {"503", [](WebStandIn& s, const QString& prefix) { s.fail_next(prefix, 503, 100000); }, false, false, false},
        {"a full drive",
         [quota](WebStandIn& s, const QString& prefix) { s.fail_next(prefix, 403, 100000, QByteArray(), quota); },
         false, false, true},
        {"no answer", [](WebStandIn& s, const QString& prefix) { s.hold(prefix); }, false, true, false},
    };
}

void heal(WebStandIn& server)
{
    // Undoes whichever failure point was applied, without having to know which. Files that
    // requests created or changed meanwhile stay in the table.
    server.clear_failures();
    server.refuse_connections(false);
    server.release_held();
}

bool wait_until(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The loop sleeps until an event comes instead of spinning, which took
    // a core from the program under test; the tick wakes it now and then to
    // look at the bound, and at a condition that another thread changes.
    QTimer tick;
    tick.start(10);
    // The condition is looked at before the time, so one that holds already succeeds without
    // processing an event, even with a timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void drain_events()
{
    // Each round may post more (a deletion, a queued signal); a bound ends
    // a chain that never stops, which the assertion after it then shows.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents();
        // Asked for by type, since deletions posted by deleteLater() are not delivered by the
        // plain call when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // False means that nothing was left to handle. Nothing is waited for: a timer not yet due
        // or an answer still on its way needs wait_until().
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
}

TestBrowser::TestBrowser()
    : m_network(new QNetworkAccessManager(this))
{
}

TestBrowser::~TestBrowser() = default;

void TestBrowser::open(const QUrl& url)
{
    // Recorded before the check, so a test also sees addresses that are not followed.
    opened.append(url);
    if (!follow || url.host() != "127.0.0.1")
        return; // never anything but this computer
    QNetworkRequest request(url);
    // Following redirects carries the request from the consent page on to the client's redirect
    // address, as a real browser would.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    ++running;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        --running;
        // The signal also comes for failed requests, so this counts ended page loads, not
        // successful ones.
        ++finished;
        reply->deleteLater();
    });
}

} // namespace wztest
