// d3dx9mesh.h: D3DX meshes and .x file loading.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
