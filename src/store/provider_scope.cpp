#include "store/provider_scope.h"

ProviderScope::ProviderScope(QObject *parent)
    : QObject(parent)
{
}
