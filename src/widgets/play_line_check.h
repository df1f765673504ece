#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The check-then-save sequence of one play line, "线路 N": asks the line for its first two
// bytes and, when it answers 200 or 206, hands its address to the save; any other answer, or
// none, fails the line with a message saying why. While it checks the line is busy; afterwards
// it keeps the outcome of its last check until the next one starts.
class PlayLineCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome { None, Usable, Failed };
    Q_ENUM(Outcome)
    // Saves the address of a usable line (the download-and-save flow in the card).
    using Save = std::function<QCoro::Task<>(QString url)>;

    PlayLineCheck(int index, QString url, Save save, QObject *parent = nullptr);

    bool checking() const { return m_checking; }
    Outcome outcome() const { return m_outcome; }

    // Checks the line and saves it when it is usable; does nothing while a check runs.
    QCoro::Task<> run();

signals:
    void changed(); // checking() or outcome()
    void failed(const QString &message);

private:
    void _set(bool checking, Outcome outcome);

    int m_index;
    QString m_url;
    Save m_save;
    bool m_checking = false;
    Outcome m_outcome = Outcome::None;
};
