#include "app/veldo_app.h"
#include "utils/build_config.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

QStringList argumentList(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[]) {
    // The settings file and the credential storage entries are kept under this identity.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("veldo"));
    QCoreApplication::setApplicationVersion(QString::fromUtf16(veldo::build::clientVersion));
    // The desktop entry (and with it the icon) that desktops match the window to.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(veldo::build::appId));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("柚米米工具"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // --help and --version answer on a console application, so they need no display.
    parser.parse(argumentList(argc, argv));
    if (parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))) {
        QCoreApplication app(argc, argv);
        parser.process(app); // prints the text and exits
        return 0;
    }

    QApplication app(argc, argv);
    // Rejects unknown options; the toolkit has already taken its own (-platform, -style).
    parser.process(app);
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    return app.exec();
}
