// Index-level mesh algorithms shared by ID3DXMesh, the loader, tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx {

// For each vertex, the lowest-numbered vertex at the same position (within `epsilon` in
// every coordinate); `positions` holds `stride` floats per vertex, x y z first.
std::vector<std::uint32_t> PointReps(const float* positions, std::size_t strideFloats, std::size_t vertexCount,
                                     float epsilon);

// Three entries per triangle: the triangle across edge (v0,v1), (v1,v2), (v2,v0), or
// 0xFFFFFFFF. Vertices are compared through `pointReps` (null: by index). An edge shared
// by more than two triangles pairs the first two that meet it in opposite directions.
// Fewer than 2^31 / 3 triangles (every mesh's index buffer is smaller than that).
std::vector<std::uint32_t> Adjacency(const std::uint32_t* indices, std::size_t triangleCount,
                                     const std::uint32_t* pointReps);
// The same into `adjacency` (3 entries per triangle).
void Adjacency(const std::uint32_t* indices, std::size_t triangleCount, const std::uint32_t* pointReps,
               std::uint32_t* adjacency);

// Point representatives that make the vertices of adjacent triangles' shared edges one.
std::vector<std::uint32_t> PointRepsFromAdjacency(const std::uint32_t* indices, std::size_t triangleCount,
                                                  std::size_t vertexCount, const std::uint32_t* adjacency);

// A triangle order for a post-transform vertex cache (Forsyth's linear-speed algorithm,
// cache of 32). Returns the triangle numbers of `indices` (3 per triangle) in their new order.
std::vector<std::uint32_t> VertexCacheOrder(const std::uint32_t* indices, std::size_t triangleCount,
                                            std::size_t vertexCount);

// Average cache miss ratio: transformed vertices per triangle for a FIFO cache of
// `cacheSize` entries (1.0 to 3.0; ~0.5 to 0.7 is excellent for regular meshes).
double AverageCacheMissRatio(const std::uint32_t* indices, std::size_t triangleCount, std::size_t cacheSize);

}  // namespace d3dx
