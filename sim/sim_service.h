#pragma once

#include "sim_types.h"

#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <QHash>
#include <QObject>
#include <QString>

namespace sim {

class Accounts;
class FaultTable;
class MediaHost;
class RequestLog;
class SimServer;

// The local service: its state (accounts, tokens, balances, prices, history), the faults a test
// switches on, the log of requests received, and the HTTP front that serves all of it.
class SimService : public QObject {
    Q_OBJECT
public:
    // What balance() answers for an account or device code that the service does not know.
    static constexpr qint64 kUnknownBalance = std::numeric_limits<qint64>::min();

    // In test mode every SMS code is 123456 and may be logged.
    explicit SimService(bool testMode = false, QObject *parent = nullptr);
    ~SimService() override;

    // Listens on 127.0.0.1 (and, when free, on [::1] at the same port, so "localhost" works).
    // Returns the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:N"
    QString origin() const;
    bool testMode() const { return m_testMode; }

    // faults: `path` is the API path without "/api" ("/mp.user/info") or a media path
    // ("/media/...")
    void setFault(const QString &path, const Fault &fault);
    void clearFaults();
    // Lets the oldest answer that a held fault (Fault::heldBack) keeps at `path` go; false
    // when none waits there.
    bool releaseHeld(const QString &path);
    // requests received, oldest first; `path` as above (or with "/api"), empty = all
    QList<RecordedRequest> requests(const QString &path = {}) const;
    int requestCount(const QString &path) const;
    void clearRequests();

    // accounts, tokens, balances, prices
    void addAccount(const QString &account, const QString &password, qint64 balance = 20,
                    const QString &mobile = {});
    // The last code sent to `mobile` by /mp.account/sendCode; empty when none was sent.
    QString lastSmsCode(const QString &mobile) const;
    void setTokenLifetime(qint64 seconds);
    qint64 tokenLifetime() const;
    void expireAllTokens();
    // Every token issued so far (a test looks for them where they must not be).
    QList<QByteArray> issuedTokens() const;
    // `accountOrDeviceCode`: an account name, a mobile number, or the device code of a guest.
    // A name nobody answers to is taken as a device code and its guest is created.
    void setBalance(const QString &accountOrDeviceCode, qint64 points);
    // kUnknownBalance when nobody answers to `accountOrDeviceCode`; a negative balance otherwise
    // means unlimited.
    qint64 balance(const QString &accountOrDeviceCode) const;
    // "douyin_detail" | "douyin_audio" | "douyin_transcribe"
    void setPrice(const QString &priceKey, qint64 points);
    qint64 price(const QString &priceKey) const;
    // -1 when nobody answers to `accountOrDeviceCode`.
    int historySize(const QString &accountOrDeviceCode) const;

    // works: every work is given `title` from now on (to try odd names and markup); empty
    // gives back the service's own titles.
    void setWorkTitle(const QString &title) { m_workTitle = title; }
    QString workTitle() const { return m_workTitle; }

    // works named by a share link (`link`: any text that holds one; its first link counts):
    // - refuseWork: every tool call for the work is answered with `code` and `msg` (nothing
    //   charged, nothing recorded) once the token and the balance have passed; an empty `msg`
    //   lifts the refusal.
    // - setLeadingLine: the work's play lines start with ORIGIN + `mediaPath` (e.g.
    //   "/media/fail/html") before its usual three; an empty path takes it away.
    void refuseWork(const QString &link, int code, const QString &msg);
    std::optional<std::pair<int, QString>> workRefusal(const QString &workKey) const;
    void setLeadingLine(const QString &link, const QString &mediaPath);
    QString leadingLine(const QString &workKey) const { return m_leadingLines.value(workKey); }

    // media: the revision of the file at a media path ("/media/video/a.mp4", no query), 0 at
    // first. Another revision is another file: other bytes, another ETag and Last-Modified.
    void setMediaRevision(const QString &mediaPath, int revision);
    int mediaRevision(const QString &mediaPath) const;

    // The parts, for the request handlers.
    Accounts &accounts() { return *m_accounts; }
    FaultTable &faults() { return *m_faults; }
    RequestLog &log() { return *m_log; }
    Prices &prices() { return *m_prices; }

signals:
    // Emitted for every request as it arrives, once it is recorded and before its fault is
    // looked up or it is answered: a test may switch a fault or a revision for it from here.
    void requestReceived(const sim::RecordedRequest &request);

private:
    bool m_testMode = false;
    quint16 m_port = 0;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<FaultTable> m_faults;
    std::unique_ptr<RequestLog> m_log;
    std::unique_ptr<Prices> m_prices;
    std::unique_ptr<MediaHost> m_media;
    QHash<QString, int> m_revisions;
    QString m_workTitle;
    QHash<QString, std::pair<int, QString>> m_refusals;
    QHash<QString, QString> m_leadingLines;
    SimServer *m_server = nullptr;
};

} // namespace sim
