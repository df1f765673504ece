#include "utils/file_saver.h"
