#include "pages/app_shell.h"

#include <QLabel>
#include <QVBoxLayout>

AppShell::AppShell(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("柚米米工具"), this), 0, Qt::AlignCenter);
}
