#include "platform/portal_chooser.h"

#include "utils/log.h"
#include "utils/wakeup.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorosignal.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The first version of the chooser that can be asked for a directory.
constexpr uint directoryVersion = 3;
// How long the portal may take to say which version it is (it may be started for the call).
constexpr int versionTimeoutMs = 5000;

// The answer of one request: the portal emits Response on the request's object once the
// dialog closes.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QVariantMap results;
    Wakeup wakeup;

public slots:
    void response(uint responseCode, const QVariantMap &responseResults) {
        if (code)
            return;
        code = responseCode;
        results = responseResults;
        wakeup.wake();
    }
};

// The call's reply, or an error reply when it did not come.
QCoro::Task<QDBusMessage> callPortal(QDBusConnection bus, QDBusMessage call, int timeoutMs = -1) {
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

QCoro::Task<uint> chooserVersion(QDBusConnection bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << chooserInterface << QStringLiteral("version");
    const QDBusMessage reply = co_await callPortal(bus, call, versionTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcVeldo) << "no file chooser portal:" << reply.errorMessage();
        co_return 0U;
    }
    co_return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

// The object path of a request with `token`, as the portal names it for this connection.
QString requestPath(const QDBusConnection &bus, const QString &token) {
    QString sender = bus.baseService().mid(1); // without the leading ':'
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// How the portal finds the window to put its dialog over ("" when it cannot be named).
QString parentWindow(QWidget *owner) {
    if (!owner || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    return QStringLiteral("x11:") + QString::number(owner->window()->winId(), 16);
}

QStringList stringList(const QVariant &value) {
    if (value.canConvert<QDBusArgument>()) {
        QStringList list;
        value.value<QDBusArgument>() >> list;
        return list;
    }
    return value.toStringList();
}

void closeRequest(QDBusConnection bus, const QString &path) {
    bus.asyncCall(QDBusMessage::createMethodCall(portalService, path, requestInterface,
                                                 QStringLiteral("Close")));
}

} // namespace

QCoro::Task<std::optional<QString>> choosePortalDirectory(QDBusConnection bus, QWidget *owner,
                                                          QString title, QString acceptLabel) {
    if (!bus.isConnected())
        co_return std::nullopt;
    const QPointer<QWidget> alive(owner);
    if (co_await chooserVersion(bus) < directoryVersion)
        co_return std::nullopt;
    if (owner && !alive)
        co_return QString();

    // Listens before asking, so that a quick answer is not missed.
    PortalRequest request;
    const QString token = QStringLiteral("veldo%1").arg(QRandomGenerator::global()->generate(), 8,
                                                        16, QLatin1Char('0'));
    QString handle = requestPath(bus, token);
    const auto listen = [&bus, &request](const QString &path) {
        return bus.connect(QString(), path, requestInterface, QStringLiteral("Response"), &request,
                           SLOT(response(uint, QVariantMap)));
    };
    const auto stopListening = [&bus, &request](const QString &path) {
        bus.disconnect(QString(), path, requestInterface, QStringLiteral("Response"), &request,
                       SLOT(response(uint, QVariantMap)));
    };
    listen(handle);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, chooserInterface,
                                                       QStringLiteral("OpenFile"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), token}, {QStringLiteral("accept_label"), acceptLabel},
        {QStringLiteral("modal"), true},         {QStringLiteral("multiple"), false},
        {QStringLiteral("directory"), true},
    };
    call << parentWindow(owner) << title << options;
    const QDBusMessage reply = co_await callPortal(bus, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCDebug(lcVeldo) << "the file chooser portal refused:" << reply.errorMessage();
        stopListening(handle);
        co_return std::nullopt;
    }
    // An older portal may name the request differently.
    const QString answered = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (!answered.isEmpty() && answered != handle) {
        stopListening(handle);
        handle = answered;
        listen(handle);
    }

    // The dialog closes with its caller, and a portal that goes away answers nothing.
    bool portalGone = false;
    QDBusServiceWatcher portalWatch(portalService, bus,
                                    QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&portalWatch, &QDBusServiceWatcher::serviceUnregistered, &request,
                     [&portalGone, &request] {
                         portalGone = true;
                         request.wakeup.wake();
                     });
    if (alive)
        QObject::connect(alive, &QObject::destroyed, &request.wakeup, &Wakeup::wake);
    while (!request.code && !portalGone && (!owner || alive))
        co_await request.wakeup.wait();
    stopListening(handle);
    if (!request.code) {
        closeRequest(bus, handle);
        co_return QString();
    }
    if (*request.code != 0)
        co_return QString(); // cancelled (1) or ended otherwise (2)
    const QStringList uris = stringList(request.results.value(QStringLiteral("uris")));
    const QUrl chosen(uris.value(0));
    co_return chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

#include "portal_chooser.moc"
