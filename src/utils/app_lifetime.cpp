#include "utils/app_lifetime.h"

#include <utility>

#include <QCoreApplication>
#include <QList>
#include <QPointer>

namespace {

QList<QPointer<QObject>> &pending() {
    static QList<QPointer<QObject>> objects;
    return objects;
}

void deletePending() {
    auto objects = std::exchange(pending(), {});
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        delete it->data();
}

} // namespace

void deleteBeforeAppEnds(QObject *object) {
    // Qt forgets the post routines once it has run them, so register again after an
    // application has ended.
    if (pending().isEmpty())
        qAddPostRoutine(deletePending);
    pending().append(object);
}
