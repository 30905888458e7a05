target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/literals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stages.cpp)
