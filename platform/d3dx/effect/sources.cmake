# D3DX effects: building effects from compiled effect files, and ID3DXEffect.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/effect_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect.cpp)
