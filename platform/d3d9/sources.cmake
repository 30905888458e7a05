target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/adapters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backends.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/direct3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hardware_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_caps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volumes.cpp)
