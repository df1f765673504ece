#pragma once

#include <QObject>

// The root scope of the application's shared state: every state holder lives here,
// created on first read and kept for the whole run. The application creates one.
class ProviderScope : public QObject {
    Q_OBJECT
public:
    explicit ProviderScope(QObject *parent = nullptr);
};
