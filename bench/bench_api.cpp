// API round trips: rounds of 500 sequential DouyinApi.parse calls against rounds of 500 plain
// QNetworkAccessManager POSTs of the same form to the same endpoint, alternating, against
// veldo-sim on its own thread. Prints the median calls per second of each:
// `ours=<calls/s> base=<calls/s>`.

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/douyin_api.h"
#include "api/token_store.h"
#include "bench_stats.h"
#include "sim_service.h"
#include "task_wait.h"

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr int calls = 500;
constexpr int rounds = 5;
const QString deviceCode = QStringLiteral("bench-api-guest");
const QString shareText =
    QStringLiteral("7.43 复制打开抖音，看看【作品】 https://v.douyin.com/iAbC123/ 01/01");

// The local service, served from a thread of its own so that it does not share the client's
// event loop.
class ServiceThread {
public:
    // The blocking call returns only after the lambda has run on the service's thread, so
    // m_service and m_port are set, and apiBase() is usable, once construction ends.
    ServiceThread() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_service = new sim::SimService(true);
                m_port = m_service->listen(0);
            },
            Qt::BlockingQueuedConnection);
    }
    // The service is deleted on the thread it was created on, which needs that thread's event loop
    // still running. Only then does the loop quit, and wait() lets the thread finish before the
    // QThread object is destroyed.
    ~ServiceThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port); }
    void setUnlimited(const QString &who) {
        QMetaObject::invokeMethod(
            &m_context, [this, who] { m_service->setBalance(who, -1); },
            Qt::BlockingQueuedConnection);
    }

private:
    // Declared before m_context so that it is destroyed after it.
    QThread m_thread;
    QObject m_context; // lives on the service's thread
    sim::SimService *m_service = nullptr;
    quint16 m_port = 0;
};

// Each parse is awaited before the next starts, so one request is in flight at a time. A result
// without play URLs is not counted, which makes the round fall short of `calls`.
QCoro::Task<int> parseCalls() {
    int parsed = 0;
    for (int i = 0; i < calls; ++i) {
        const DouyinDetail detail = co_await DouyinApi::parse(shareText);
        parsed += detail.playUrlList.isEmpty() ? 0 : 1;
    }
    co_return parsed;
}

// `network` is held by reference across every suspension and must outlive the task; the URL and
// token are copies kept by the coroutine.
QCoro::Task<int> plainPosts(QNetworkAccessManager &network, QUrl url, QByteArray token) {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("share_content"), shareText);
    const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    int answered = 0;
    for (int i = 0; i < calls; ++i) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("platform", "windows");
        request.setRawHeader("token", token);
        QNetworkReply *reply = network.post(request, body);
        co_await reply;
        // A plain text match, so this side spends no time on JSON parsing.
        answered += reply->readAll().contains("\"code\":1") ? 1 : 0;
        // Without this the replies would pile up under the manager, 500 per round.
        reply->deleteLater();
    }
    co_return answered;
}

// Calls per second of one round; exits when a round did not get its answers.
template<typename Round>
double callsPerSecond(Round round) {
    QElapsedTimer clock;
    clock.start();
    const int answered = waitTask(round());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (answered != calls) {
        std::fprintf(stderr, "bench-api: %d of %d calls answered\n", answered, calls);
        std::exit(1);
    }
    return calls / seconds;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("bench-api"));
    QTemporaryDir settings;
    // Comes before the client exists, since the path applies only to QSettings objects created
    // afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    ServiceThread service;
    ApiClient client{QUrl(service.apiBase())};
    ApiClient::installInstance(&client);
    waitTask(AuthApi::login(deviceCode));
    // Both sides post with this login's token: six rounds each, warm-up included, make 6000 parses
    // on one balance.
    service.setUnlimited(deviceCode);
    const QByteArray token = waitTask(TokenStore::get()).value_or(QString()).toUtf8();
    const QUrl parseUrl(service.apiBase() + QStringLiteral("/mp.douyin/parse"));
    QNetworkAccessManager network;

    const auto ours = [] {
        return parseCalls();
    };
    const auto base = [&] {
        return plainPosts(network, parseUrl, token);
    };
    callsPerSecond(ours); // warm-up of both
    callsPerSecond(base);
    std::vector<double> oursRounds;
    std::vector<double> baseRounds;
    // Alternating spreads any drift in the machine's speed over both sides; the median of five
    // rounds is the third in order.
    for (int i = 0; i < rounds; ++i) {
        oursRounds.push_back(callsPerSecond(ours));
        baseRounds.push_back(callsPerSecond(base));
    }
    std::printf("ours=%.1f base=%.1f\n", bench::median(oursRounds), bench::median(baseRounds));
    // Cleared while `client` still exists, so the installed pointer never outlives it.
    ApiClient::installInstance(nullptr);
    return 0;
}
