#include "platform/platform_adapter.h"
