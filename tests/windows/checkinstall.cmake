# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# The install folder, made afresh from the build, runs as it is: every DLL
# that a program, DLL or plugin in it imports lies in the folder or comes
# with Windows, testbench.exe imports qorvex.dll (bound as it loads), and the
# platform and style plugins stand where Qt looks for them.
# Run as: cmake -DBUILD=<build folder> -DOBJDUMP=<objdump> -DFOLDER=<scratch> -P checkinstall.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --strip --prefix ${FOLDER} OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(needed testbench.exe qorvex.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll)
  if(NOT EXISTS ${FOLDER}/${needed})
    message(FATAL_ERROR "the install folder has no ${needed}")
  endif()
endforeach()

# The DLLs of Windows 10 and 11 themselves that these binaries import.
set(system
  advapi32.dll bcrypt.dll comdlg32.dll d3d9.dll dwmapi.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll
  netapi32.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll userenv.dll
  uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll wtsapi32.dll authz.dll mpr.dll
  comctl32.dll dwrite.dll d3d11.dll d2d1.dll shcore.dll)

file(GLOB_RECURSE binaries RELATIVE ${FOLDER} ${FOLDER}/*.exe ${FOLDER}/*.dll)
file(GLOB present RELATIVE ${FOLDER} ${FOLDER}/*.dll)
list(TRANSFORM present TOLOWER)
set(missing)
foreach(binary ${binaries})
  execute_process(COMMAND ${OBJDUMP} -p ${FOLDER}/${binary} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump failed on ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
  list(TRANSFORM imports REPLACE "^DLL Name: " "")
  list(TRANSFORM imports TOLOWER)
  if(binary STREQUAL "testbench.exe" AND NOT "qorvex.dll" IN_LIST imports)
    message(FATAL_ERROR "testbench.exe does not import qorvex.dll: ${imports}")
  endif()
  foreach(import ${imports})
    if(NOT import IN_LIST present AND NOT import IN_LIST system AND NOT import MATCHES "^api-ms-win-")
      list(APPEND missing "${binary} needs ${import}")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n" missing)
  message(FATAL_ERROR "DLLs the install folder lacks:\n${missing}")
endif()
