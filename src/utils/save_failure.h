#pragma once

#include <stdexcept>

#include <QString>

// A failure of saving a file whose message is the Chinese text the user reads after
// "保存失败：" (a cancelled chooser, a refused download, a file that cannot be written).
class SaveFailure : public std::runtime_error {
public:
    explicit SaveFailure(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
