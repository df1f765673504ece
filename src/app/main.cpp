#include "app/veldo_app.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    return app.exec();
}
