#pragma once

#include <QLoggingCategory>

// Diagnostics of the client. Never pass a token, password, device code or SMS code here.
Q_DECLARE_LOGGING_CATEGORY(lcVeldo)
