#include "run_error.h"
