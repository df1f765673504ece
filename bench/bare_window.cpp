// The start-up baseline: a bare Qt Widgets window of the client's size with one Chinese label.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("柚米米工具"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("柚米米工具"), &window));
    window.resize(1200, 820);
    window.show();
    return app.exec();
}
