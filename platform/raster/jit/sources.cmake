# The compiled tier: shader programs as machine code, generated with xbyak (header only).
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/code_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/draw_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_code.cpp)
