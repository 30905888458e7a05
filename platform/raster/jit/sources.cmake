# The compiled tier: shader programs as machine code, generated with xbyak (header only),
# and the 8-lane AVX2 forms of the hot per-pixel routines (functions of their own target,
# raster/jit/avx2.h), chosen at run time.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/code_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_write_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpolate_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_copy_avx2.cpp)
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/color_write_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpolate_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_copy_avx2.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-fno-trapping-math")
