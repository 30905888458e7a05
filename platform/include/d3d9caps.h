// d3d9caps.h: Direct3D 9 capability structures and bits.
#pragma once

#include "d3d9types.h"
