#include "platform/platform_factory.h"
