#include "platform/linux_adapter.h"
