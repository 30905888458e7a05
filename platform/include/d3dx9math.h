// d3dx9math.h: D3DX vector and matrix math.
#pragma once

#include "d3d9.h"
