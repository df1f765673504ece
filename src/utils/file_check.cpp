#include "utils/file_check.h"
