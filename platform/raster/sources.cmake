target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/depth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_function_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/multisample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_pool.cpp)
# The per-pixel and per-vertex loops are written for the vectorizer; nothing reads the
# floating-point exception flags, so comparisons and selects may be if-converted.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/color_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/depth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/multisample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sampler_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-fno-trapping-math")
include(${CMAKE_CURRENT_LIST_DIR}/jit/sources.cmake)
