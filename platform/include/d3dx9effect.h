// d3dx9effect.h: D3DX effects.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
