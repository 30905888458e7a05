// dxerr9.h: names of result codes and the trace routine.
#pragma once

#include "windows.h"
