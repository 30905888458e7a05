// d3dx9tex.h: D3DX texture files.
#pragma once

#include "d3dx9core.h"
