#include "kestrun.h"
