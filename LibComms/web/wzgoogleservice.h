#pragma once

#include "LibComms/cloud/wzbackoff.h"
#include "LibComms/web/wzdrivesignin.h"
#include "LibComms/web/wzwebservice.h"
#include "LibDate/date/wzdate.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;
class QOAuthOobReplyHandler;

// The web-drive service: keeps the mirror folder in step with the
// application-data folder of the user's Google Drive (REST version 2), after
// an OAuth2 authorisation-code sign-in in the browser.
//
// Secrets (the client secret, the access and refresh tokens) go only into
// the Authorization header, the token request and the owner-only settings
// file: never into a URL, a log, a dump or an error text.
//
// A grant: the listener on 127.0.0.1 takes the browser's redirect (checked
// against a fresh random state); it ends with the tokens, or with an error
// redirect, a refused token request or five minutes without an answer, and
// in every case the listener is closed. When to refresh, grant or wait is
// the sign-in rule of WZDriveSignIn.
class WZGoogleService : public WZWebService
{
    Q_OBJECT

public:
    // Paths of the requests, after the API base.
    static const std::string C_ListFiles;
    static const std::string C_CreateFile;
    static const std::string C_UpdateFile;
    static const std::string C_UploadFile;
    // Settings keys.
    static const std::string C_LastSyncTag;
    static const std::string C_AuthTokenTag;
    static const std::string C_RefreshTokenTag;
    static const std::string C_AuthExpiresTag;
    static const std::string C_ApiUrlTag;
    static const std::string C_AuthUrlTag;
    static const std::string C_TokenUrlTag;
    static const std::string C_RedirectPortTag;
    static const std::string C_ClientIdTag;
    static const std::string C_ClientSecretTag;
    // Defaults of the base URLs and the redirect port.
    static const std::string C_DefaultApiUrl;
    static const std::string C_DefaultAuthUrl;
    static const std::string C_DefaultTokenUrl;
    static constexpr int C_DefaultRedirectPort = 8080;
    // A grant with no answer for this long is given up.
    static constexpr int C_GrantTimeoutSecs = WZDriveSignIn::C_GrantTimeoutSecs;
    // The longest wait of stop for the last cycle's uploads.
    static constexpr int C_StopWaitMs = 20000;
    // A request that moves fewer than C_StallBytes (sent and received) in
    // C_StallSecs is given up: a stalled or trickling connection ends.
    static constexpr int C_StallSecs = 60;
    static constexpr qint64 C_StallBytes = 16 * 1024;
    // A request may take C_TransferGraceSecs, and one second more for
    // every C_MinTransferRate bytes it has moved; past that it is given
    // up as too slow. A steady trickle just over the stall rule ends too,
    // after a time scaled to what it carried, and a whole transfer is
    // bounded by its length.
    static constexpr int C_TransferGraceSecs = 120;
    static constexpr qint64 C_MinTransferRate = 4 * 1024;
    // A sign-in that the drive still refuses after one refresh and one
    // grant is tried again (with the refresh token) after this wait,
    // doubled at each further refusal up to C_RefusedRetryMaxSecs.
    static constexpr int C_RefusedRetrySecs = WZDriveSignIn::C_RefusedRetrySecs;
    static constexpr int C_RefusedRetryMaxSecs = WZDriveSignIn::C_RefusedRetryMaxSecs;
    // A push the drive failed or refused is tried again after this wait,
    // doubled at each further failure up to C_RefusedPushRetryMaxSecs, by
    // the first cycle after it (a save meanwhile does not hurry it). Any
    // whole answer of the drive to a request sent after the failure ends
    // the wait, whatever failed: the next good listing sends what it held
    // back. So the wait holds only while every request fails; while
    // listings answer, a push that keeps failing is tried once a cycle of
    // the poll. A download that failed or came damaged waits as long (its
    // own wait), whatever the drive answers meanwhile.
    static constexpr int C_RefusedPushRetrySecs = 30;
    static constexpr int C_RefusedPushRetryMaxSecs = 600;

    // What opens the consent page; the window library installs the
    // desktop's browser, tests their own.
    using BrowserOpener = std::function<void(const QUrl&)>;
    static void set_browser_opener(BrowserOpener opener);
    // Which remote files are fetched into the mirror folder, by title; all
    // of them while none is set. The mirror-folder service sets it to the
    // files its sync uses.
    using Wanted = std::function<bool(const std::string&)>;
    void set_wanted(Wanted wanted) { m_wanted = std::move(wanted); }
    // Told of a file whose downloads of one version of the drive failed or
    // came damaged twice in a row (refused, reset, an error answer, cut
    // short, or changed on their way), with why; none is written. A name that is empty is the drive's listing:
    // two in a row came whole from the connection and did not read (cut
    // short with no length announced, or changed). The mirror-folder
    // service sets it to refuse the copy as its host's, or its index.
    using Damaged = std::function<void(const std::string& name, const std::string& why)>;
    void set_damaged(Damaged damaged) { m_damaged = std::move(damaged); }
    // Told of a file whose download came whole and was taken, and (an
    // empty name) of a listing that read: what was told damaged of it is
    // over.
    using Read = std::function<void(const std::string& name)>;
    void set_read(Read read) { m_read = std::move(read); }

    WZGoogleService();
    WZGoogleService(const WZGoogleService&) = delete;
    WZGoogleService& operator=(const WZGoogleService&) = delete;
    ~WZGoogleService() override;

    void set_defaults(bool base = true);
    std::ostream& dump(std::ostream& os, int indent) const override;

    static WZGoogleService* instance();

    // Takes the mirror folder, the client registration (empty: the web
    // drive is unavailable, which is logged once) and the endpoints from
    // the settings; the last sync time from "LastSyncGDrive".
    int initialise(const std::string& dir, const std::string& clientId, const std::string& clientSecret);
    bool is_available() const;
    bool is_authorised() const;
    bool is_connected() const;
    bool is_granting() const { return m_signIn.renewing(); }
    bool download_in_progress() const;
    // A push runs or is about to: a change here the drive does not have
    // yet, not one whose push failed and waits for its back-off (no
    // transfer runs for it).
    bool upload_in_progress() const;
    // A push failed and waits to be tried again (see C_RefusedPushRetrySecs).
    bool push_refused() const;
    // Tries every push that is due now, the refused ones too whatever
    // their wait (nothing before the first good listing).
    void retry_pushes();
    // A listing request has been sent and its answer not yet handled.
    bool listing_in_progress() const { return !m_listReply.isNull(); }
    // Why the last listing, or a refresh of the sign-in, failed (the drive
    // not reached, failing, full, its answer cut short; as the user can act
    // on it); empty once a listing came whole, and before any ended. While
    // it fails, from the program's first cycle on, the copies are not
    // initialising but not sent: every push due fails with it (see push).
    const std::string& listing_failure() const { return m_listFailure; }
    // What the requests in flight have sent and received so far.
    qint64 bytes_moved() const;

    int start() override;
    // Stops the cycle after a last one, and waits (at most C_StopWaitMs,
    // without taking user input) until its uploads have ended: the program
    // quits next, and an upload cut off leaves other hosts without the last
    // save until this one starts again.
    int stop() override;
    int sign_in();
    int authorise(bool on);
    int remote_start() override;
    int list_drive();
    // A file without an identifier is looked up by its title first, and
    // made on the drive only when the lookup does not find it: a listing
    // that did not name it (cut short, one page of many, a glitch) is no
    // proof that the drive lacks it. No push goes out before a good
    // listing; while the last one failed, a push due fails with it.
    int push(WZWebFile& file) override;
    int pull(WZWebFile& file) override;
    int upload(WZWebFile& file);
    // The details of a file whose content of that digest was just sent.
    int update_metadata(const WZWebFile& file, const QByteArray& sentDigest = QByteArray());

    // The base URLs in use.
    const QString& api_url() const { return m_apiUrl; }
    const QString& auth_url() const { return m_authUrl; }
    const QString& token_url() const { return m_tokenUrl; }

    // A date setting: the stored form, or an older text in the locale's
    // format.
    static WZDate read_date_setting(const std::string& key);
    static int write_date_setting(const std::string& key, const WZDate& date);

    // Gives up the requests that have stalled (see C_StallSecs), and a
    // sign-in past its time; a timer runs it every second while requests
    // are in flight.
    void watch_transfers();

signals:
    void service_approved();
    void state_changed();
    // A grant or a refresh ended without a token.
    void grant_failed();

public slots:
    void check_sign_in();
    void authorised();

private:
    class Flow;

    void read_endpoints();
    // The flow, with the network manager made on first use.
    Flow* flow();
    void set_up_flow();
    // The renewals of the sign-in: a grant in the browser, a refresh with
    // the refresh token.
    int grant();
    void refresh();
    // No token in the flow nor in the settings.
    void forget_tokens();
    void end_grant(bool granted, const std::string& why);
    // The renewal running reached no provider (see WZDriveSignIn, rule 7).
    void renewal_unreached(const std::string& why);
    void grant_watch();
    void token_reply_finished(QNetworkReply* reply);
    // A reply refused for want of a valid token (401, or 403 for a reason
    // other than a limit): the sign-in rule says what follows. True when it
    // was such a reply.
    bool auth_refused(QNetworkReply* reply, const QByteArray& body);
    // True when the reply ended without error and with its whole body: as
    // long as it announced, and a whole JSON object but for a download.
    static bool complete_reply(QNetworkReply* reply, const QByteArray& body);
    // The connection brought the reply whole (no error, a good status, as
    // long as it announced), whatever its body holds.
    static bool whole_reply(QNetworkReply* reply, const QByteArray& body);
    // Watches a request just sent: its progress for stalls, its body read
    // in pieces as it arrives and refused past the copies' size bound.
    QNetworkReply* watch(QNetworkReply* reply);
    // The body of a finished reply; why it was given up, when it was.
    QByteArray take_body(QNetworkReply* reply, std::string& givenUp);
    // Every request ends through on_end: `end` runs once, when the reply
    // has finished, with its body and why it was given up ("" when it was
    // not); the reply is freed once the event loop runs again.
    using Ending = std::function<void(QNetworkReply* reply, const QByteArray& body, const std::string& givenUp)>;
    void on_end(QNetworkReply* reply, const Ending& end);
    // A finished reply that is no whole answer: the file it was for put
    // back by restore (when one is given) to be tried again, a refused
    // sign-in handed to the sign-in rule, any other failure given to tell
    // with why and whether the watch gave the reply up, and the state
    // change told. True when it failed.
    bool failed(QNetworkReply* reply, const QByteArray& body, const std::string& givenUp, void (WZWebFile::*restore)(),
                const std::function<void(const std::string& why, bool gaveUp)>& tell);
    // A file's request ends in one shape: its path goes with it; a reply
    // that is no whole answer is a failure (logged as `failure` says, and a
    // push the drive failed or turned down told to the user, once until a
    // push gets through again); else its step runs with the body, and the
    // state change is told unless the step says it handled a failure of
    // severity 2 or more.
    using Step = bool (WZGoogleService::*)(QNetworkReply* reply, const QByteArray& body);
    void on_file_end(QNetworkReply* reply, const WZWebFile& file, void (WZWebFile::*restore)(), const char* failure,
                     Step step);
    // The ends of the requests, as on_end and on_file_end run them.
    void list_complete(QNetworkReply* reply, const QByteArray& body, const std::string& givenUp);
    bool lookup_complete(QNetworkReply* reply, const QByteArray& body);
    bool create_complete(QNetworkReply* reply, const QByteArray& body);
    bool upload_complete(QNetworkReply* reply, const QByteArray& body);
    bool update_complete(QNetworkReply* reply, const QByteArray& body);
    bool download_complete(QNetworkReply* reply, const QByteArray& body);
    // No push is refused any more, nor on its way: the wait after failures
    // ends and the next failure is told again.
    void pushes_through();
    // A push of the file (its name) failed for the reason: the wait after
    // failed pushes starts or grows, and the first failure since a push got
    // through is told.
    void push_failed(const std::string& what, const std::string& why);
    // A file whose download failed waits for the end of the wait after
    // failed downloads before it is pulled again; once none failed, the
    // wait ends.
    bool pull_waits(const WZWebFile& file) const override;
    void pulls_through();
    // A download of the file, of the drive's version of that digest, failed
    // or came damaged (why): nothing was written and it is fetched again once the
    // wait after failed downloads is over; the second such download in a
    // row of one version is told to the Damaged hook.
    void download_damaged(WZWebFile& file, const QByteArray& version, const std::string& why);
    // A listing came whole from the connection and does not read (why):
    // the second in a row is told to the Damaged hook (see set_damaged).
    void listing_damaged(const std::string& why);
    // A file's upload or details answered 404: the drive lost the id. The
    // id is forgotten and, the first time since the file's last good push,
    // the push starts again with a lookup; true when it did.
    bool id_gone(QNetworkReply* reply);
    // The requests of a push: the create, and the content upload once the
    // identifier is known. send runs one and puts the file back when it
    // cannot be sent yet; false when a failure of severity 2 or more was
    // handled.
    int create(WZWebFile& file);
    // A lookup or a make of the file is on its way.
    bool making(const WZWebFile& file) const;
    bool send(WZWebFile& file, int (WZGoogleService::*request)(WZWebFile&));
    QNetworkReply* send_json(const QString& method, const QUrl& url, const QVariantMap& body);
    void store_tokens();

    std::string m_clientId;
    std::string m_clientSecret;
    WZDriveSignIn m_signIn;
    WZDate m_lastList;
    std::unique_ptr<QNetworkAccessManager> m_network; // made by flow()
    std::unique_ptr<Flow> m_flow;
    std::unique_ptr<QOAuthHttpServerReplyHandler> m_replyHandler;
    std::unique_ptr<QOAuthOobReplyHandler> m_refreshHandler;
    QPointer<QNetworkReply> m_listReply;
    std::string m_listFailure;
    QString m_apiUrl;
    QString m_authUrl;
    QString m_tokenUrl;
    int m_redirectPort;
    QTimer m_grantTimer;
    bool m_unavailableLogged;

    // A request in flight: its body so far and its progress.
    struct Transfer
    {
        QByteArray body;
        qint64 received = 0;
        qint64 sent = 0;
        qint64 markBytes = 0;
        WZDate markTime;
        WZDate started;
        std::string givenUp;
    };
    std::map<const QNetworkReply*, Transfer> m_transfers;
    QTimer m_transferTimer;
    bool m_stallTold;
    // A last sync time that could not be stored was told: told once until
    // one is stored (list_complete).
    bool m_syncTimeTold = false;
    // The wait after a failed push and its telling: once until no push is
    // refused any more (see pushes_through). A try made now whatever the
    // wait (retry_pushes) sets m_retryNow. And the files looked up again
    // after the drive lost their id.
    WZBackOff m_pushRetry{C_RefusedPushRetrySecs, C_RefusedPushRetryMaxSecs};
    bool m_retryNow;
    // The requests sent so far, and how many had been when a push last
    // failed: only an answer to a later one ends the wait (see on_end).
    qint64 m_sent;
    qint64 m_sentAtPushFailure;
    std::set<std::string> m_lookedUpAgain;
    // The wait after a failed download: a download that stalls, is too slow
    // or fails is tried again once it is over, never at every listing.
    WZBackOff m_pullRetry{C_RefusedPushRetrySecs, C_RefusedPushRetryMaxSecs};
    Wanted m_wanted;
    Damaged m_damaged;
    Read m_read;
    // The last listing that ended came damaged (see listing_damaged).
    bool m_listDamaged;
    std::set<std::string> m_skippedNames;

    static WZGoogleService* m_instance;
};
