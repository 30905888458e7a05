// d3dx9.h: the D3DX utility library: math, buffers, meshes, texture files and effects.
#pragma once

#include "d3d9.h"
#include "d3dx9math.h"
#include "d3dx9core.h"
#include "d3dx9mesh.h"
#include "d3dx9tex.h"
#include "d3dx9effect.h"
#include "d3dx9shader.h"
