// d3d9types.h: Direct3D 9 types, enumerations and constants.
#pragma once

#include "windows.h"
