target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_keys.cpp)
# The frame hints SDL has no call for go to the X server directly, and GPU surfaces go
# into native child windows on SDL's X connection.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext)
target_link_libraries(platform PRIVATE PkgConfig::X11)

# The start of programs on the platform: parses the platform's options and calls the
# program's WinMain, wWinMain, main or wmain. The C runtime's call to main is wrapped, so
# that a program's own main runs after the platform has started too.
add_library(platform_main STATIC ${CMAKE_CURRENT_LIST_DIR}/platform_main.cpp)
target_include_directories(platform_main PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(platform_main PUBLIC platform)
target_link_options(platform_main INTERFACE -Wl,--wrap=main)
