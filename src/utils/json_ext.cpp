#include "utils/json_ext.h"
