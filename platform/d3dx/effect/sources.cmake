# D3DX effects: building effects from compiled effect files, and ID3DXEffect.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/effect_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect.cpp)

if(AFTERIMAGE_FUZZ)
  file(GLOB effect_sources ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  set_source_files_properties(${effect_sources} TARGET_DIRECTORY platform PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
