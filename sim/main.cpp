/*
 * Reads the command line, sets up the service and runs the event loop. Accounts, the title and
 * delays are all set before listening starts, so the first request already sees them. Bad
 * arguments end the program with 2, and a port that cannot be opened ends it with 1.
 */
#include "sim_service.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local service for the Veldo client"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("18086"));
    const QCommandLineOption testModeOption(QStringLiteral("test-mode"),
                                            QStringLiteral("Every SMS code is 123456."));
    const QCommandLineOption titleOption(
        QStringLiteral("work-title"),
        QStringLiteral("Every work gets this title (to try odd names and markup)."),
        QStringLiteral("text"));
    const QCommandLineOption accountOption(
        QStringLiteral("account"),
        QStringLiteral("An account that signs in with this password (repeatable)."),
        QStringLiteral("NAME:PASSWORD"));
    const QCommandLineOption delayOption(
        QStringLiteral("delay"),
        QStringLiteral("Answer every request to this API path (\"/mp.account/login\") this many "
                       "milliseconds late (repeatable)."),
        QStringLiteral("PATH=MS"));
    parser.addOption(portOption);
    parser.addOption(testModeOption);
    parser.addOption(accountOption);
    parser.addOption(delayOption);
    parser.addOption(titleOption);
    parser.process(app);

    bool ok = false;
    const uint requested = parser.value(portOption).toUInt(&ok);
    // The range is checked here because the port is narrowed to 16 bits later, where 65536 would
    // turn into 0 and pick a free port.
    if (!ok || requested > 65535) {
        std::fprintf(stderr, "veldo-sim: bad port\n");
        return 2;
    }
    sim::SimService service(parser.isSet(testModeOption));
    service.setWorkTitle(parser.value(titleOption));
    for (const QString &account : parser.values(accountOption)) {
        // Split at the first colon, so a password may contain colons: "a:b:c" is name "a" with
        // password "b:c". Both parts must be non-empty.
        const qsizetype colon = account.indexOf(u':');
        if (colon <= 0 || colon + 1 == account.size()) {
            std::fprintf(stderr, "veldo-sim: --account wants NAME:PASSWORD\n");
            return 2;
        }
        service.addAccount(account.left(colon), account.mid(colon + 1));
    }
    for (const QString &delay : parser.values(delayOption)) {
        // Split at the last equals sign, so the path may contain one: "/x=1=200" delays "/x=1" by
        // 200 ms. Zero, negative or unreadable delays are rejected below.
        const qsizetype equals = delay.lastIndexOf(u'=');
        const int ms = equals > 0 ? delay.mid(equals + 1).toInt(&ok) : 0;
        if (equals <= 0 || !ok || ms <= 0 || !delay.startsWith(u'/')) {
            std::fprintf(stderr, "veldo-sim: --delay wants PATH=MS\n");
            return 2;
        }
        service.setFault(delay.left(equals), sim::Fault::delayed(ms));
    }
    const quint16 port = service.listen(static_cast<quint16>(requested));
    if (port == 0) {
        std::fprintf(stderr, "veldo-sim: cannot listen on 127.0.0.1:%u\n", requested);
        return 1;
    }
    // Prints the port returned by listen, which differs from the requested one when that was 0.
    std::printf("veldo-sim listening on http://127.0.0.1:%u/api\n", port);
    // Piped output is buffered and exec keeps running, so without the flush a parent process could
    // wait for this line.
    std::fflush(stdout);
    return app.exec();
}
