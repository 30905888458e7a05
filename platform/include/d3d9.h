// d3d9.h: the Direct3D 9 interfaces.
#pragma once

#include "d3d9types.h"
#include "d3d9caps.h"
