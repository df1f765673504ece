#include "widgets/snack_bar.h"

#include "utils/log.h"

// Placeholder until the window has its message area.
void showSnackBar(QWidget *, const QString &text)
{
    qCInfo(lcVeldo) << "message:" << text;
}

void showSnackBar(QWidget *, const QString &text, const QString &actionLabel,
                  std::function<void()>)
{
    qCInfo(lcVeldo) << "message:" << text << "action:" << actionLabel;
}
