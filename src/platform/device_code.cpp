#include "platform/device_code.h"
