# D3DX: math, buffers, .x files and meshes, texture files, error names. (The effect
# framework lists its own sources in d3dx/effect/sources.cmake.)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buffer.cpp)
