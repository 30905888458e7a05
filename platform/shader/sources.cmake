target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_function.cpp)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bytecode.cpp)
