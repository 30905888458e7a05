target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accelerators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/activation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/def_window_proc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_presented.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_seam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rectangles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_ui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_position.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_surface.cpp)

# The resource compiler, a build tool: .rc script -> C++ source of the resource table.
add_library(afterimage_rc_lib STATIC ${CMAKE_CURRENT_LIST_DIR}/rc/resource_compiler.cpp ${CMAKE_CURRENT_LIST_DIR}/rc/condition.cpp
  $<TARGET_OBJECTS:afterimage_text_and_paths>)
target_include_directories(afterimage_rc_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../include)
add_executable(afterimage_rc ${CMAKE_CURRENT_LIST_DIR}/rc/rc_main.cpp)
target_link_libraries(afterimage_rc PRIVATE afterimage_rc_lib)

# afterimage_add_resources(<target> <script.rc>): compiles the script and links its
# resources into the target (an executable), where FindResourceA finds them.
function(afterimage_add_resources target script)
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_dir ${script_path} DIRECTORY)
  file(GLOB inputs CONFIGURE_DEPENDS ${script_dir}/*.rc ${script_dir}/*.h ${script_dir}/*.ico)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND afterimage_rc ${script_path} ${out}
    DEPENDS afterimage_rc ${script_path} ${inputs}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/windows_program.cmake)
