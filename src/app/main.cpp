#include "pages/app_shell.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("柚米米工具"));
    window.setCentralWidget(new AppShell(&window));
    window.resize(1200, 820);
    window.setMinimumSize(1024, 720);
    window.show();
    return app.exec();
}
