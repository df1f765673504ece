#include "app/veldo_app.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The settings file and the credential storage entries are kept under this identity.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("veldo"));
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    return app.exec();
}
