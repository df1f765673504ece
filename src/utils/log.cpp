/*
 * Defines the logging category that the header declares, under the name "veldo".
 */
#include "utils/log.h"

Q_LOGGING_CATEGORY(lcVeldo, "veldo")
