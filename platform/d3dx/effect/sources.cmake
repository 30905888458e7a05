# D3DX effects: building effects from compiled effect files, and ID3DXEffect.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/effect_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_saved_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_create.cpp)
