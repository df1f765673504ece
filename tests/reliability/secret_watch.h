#pragma once

#include "log_capture.h"
#include "sim_service.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

// Watches what the client prints (every debug, warning and error message, for the lifetime of
// the object) and finds the secrets it sent to the service: tokens, passwords, device codes and
// SMS codes, as the service recorded them.
class SecretWatch {
public:
    // Everything printed so far, one message a line.
    QString printed() const { return m_log.printed(); }

    // Every secret that travelled between the client and `service`: the tokens it issued, token
    // headers and the password, code and SMS code fields (shorter than 6 characters they would
    // match by chance, so they are left out).
    static QSet<QString> secretsSentTo(const sim::SimService &service) {
        QSet<QString> secrets;
        for (const QByteArray &token : service.issuedTokens())
            secrets.insert(QString::fromLatin1(token));
        for (const sim::RecordedRequest &request : service.requests()) {
            secrets.insert(QString::fromUtf8(request.header("token")));
            for (const char *field : {"password", "code", "sms_code"})
                secrets.insert(request.formValue(QString::fromLatin1(field)));
        }
        secrets.removeIf([](const QString &secret) { return secret.size() < 6; });
        return secrets;
    }

    // The secrets among `secrets` found in what was printed or in any file under `folder`
    // (hidden ones included); empty when none leaked.
    QStringList leaked(const QSet<QString> &secrets, const QString &folder) const {
        QByteArray stored;
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                stored += file.readAll() + '\n';
        }
        const QString text = printed() + QString::fromUtf8(stored);
        QStringList found;
        for (const QString &secret : secrets) {
            if (text.contains(secret))
                found.append(secret);
        }
        return found;
    }

private:
    LogCapture m_log{false};
};
