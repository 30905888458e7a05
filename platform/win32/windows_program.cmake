# afterimage_add_windows_program(<name> SOURCES <file>... [RESOURCES <script.rc>] [UNICODE]
#                                [CONSOLE] [LIBS <target>...])
#
# Builds an ordinary Windows program against the platform, as the usual IDE's project
# would: WIN32 and _WINDOWS (_CONSOLE with CONSOLE) defined, UNICODE and _UNICODE with
# UNICODE, the resource script compiled and linked, and the program's entry point (WinMain,
# wWinMain, main or wmain) called by platform_main. The warnings of such code are not
# errors here, and the Microsoft pragmas (#pragma comment(lib, ...)) are ignored. Headers
# named in the letter case Windows programs often write (<Windows.h>, <WindowsX.h>...)
# are found too.
function(afterimage_add_windows_program name)
  cmake_parse_arguments(P "UNICODE;CONSOLE" "RESOURCES" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    message(FATAL_ERROR "afterimage_add_windows_program(${name}): no SOURCES")
  endif()
  add_executable(${name} ${P_SOURCES})
  if(P_CONSOLE)
    target_compile_definitions(${name} PRIVATE WIN32 _CONSOLE)
  else()
    target_compile_definitions(${name} PRIVATE WIN32 _WINDOWS)
  endif()
  if(P_UNICODE)
    target_compile_definitions(${name} PRIVATE UNICODE _UNICODE)
  endif()
  target_compile_options(${name} PRIVATE -Wno-error -Wno-unknown-pragmas -Wno-unused-parameter)
  _afterimage_windows_header_aliases(aliases)
  target_include_directories(${name} PRIVATE ${aliases})
  target_link_libraries(${name} PRIVATE platform platform_main ${P_LIBS})
  if(P_RESOURCES)
    afterimage_add_resources(${name} ${P_RESOURCES})
  endif()
endfunction()

# A folder of headers under the other letter cases programs use, each including the
# platform's own. Made once per build tree.
function(_afterimage_windows_header_aliases out)
  set(dir ${CMAKE_BINARY_DIR}/afterimage_header_aliases)
  set(${out} ${dir} PARENT_SCOPE)
  if(EXISTS ${dir}/.complete)
    return()
  endif()
  set(aliases
    Windows.h:windows.h WindowsX.h:windowsx.h Windowsx.h:windowsx.h TChar.h:tchar.h Tchar.h:tchar.h
    ShellAPI.h:shellapi.h Shellapi.h:shellapi.h sdkddkver.h:SDKDDKVer.h SdkDdkVer.h:SDKDDKVer.h
    winsdkver.h:WinSDKVer.h CommCtrl.h:commctrl.h Commctrl.h:commctrl.h MMSystem.h:mmsystem.h
    Mmsystem.h:mmsystem.h WinUser.h:winuser.h WinBase.h:winbase.h WinGDI.h:wingdi.h WinReg.h:winreg.h
    D3D9.h:d3d9.h D3d9.h:d3d9.h D3DX9.h:d3dx9.h D3dx9.h:d3dx9.h DxErr9.h:dxerr9.h)
  foreach(pair ${aliases})
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 alias)
    list(GET parts 1 target)
    file(WRITE ${dir}/${alias} "#pragma once\n#include <${target}>\n")
  endforeach()
  file(WRITE ${dir}/.complete "")
endfunction()
