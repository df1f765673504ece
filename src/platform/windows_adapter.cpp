#include "platform/windows_adapter.h"
