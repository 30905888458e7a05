# The HLSL effect compiler: preprocessor, lexer, parser, checker and lowering to the IR.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preprocessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intrinsics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering_uniforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering_statements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering_expressions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lowering_intrinsics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compiler.cpp)
