// d3dx9core.h: D3DX buffers and core interfaces.
#pragma once

#include "d3d9.h"
