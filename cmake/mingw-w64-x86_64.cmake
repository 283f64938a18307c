# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread needs). Tests run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESTBENCH_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESTBENCH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESTBENCH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESTBENCH_MINGW_TRIPLET}-windres)
set(PKG_CONFIG_EXECUTABLE ${TESTBENCH_MINGW_TRIPLET}-pkg-config)

set(CMAKE_FIND_ROOT_PATH /usr/${TESTBENCH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt built for mingw by scripts/windowsqt.sh: its prefix, given as
# -DTESTBENCH_WINDOWS_QT=<prefix> or in the environment, is searched like the
# mingw folder. Its tools run here, so they come from the system's Qt of the
# same version.
if(NOT TESTBENCH_WINDOWS_QT AND DEFINED ENV{TESTBENCH_WINDOWS_QT})
  set(TESTBENCH_WINDOWS_QT "$ENV{TESTBENCH_WINDOWS_QT}")
endif()
if(TESTBENCH_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TESTBENCH_WINDOWS_QT})
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE TESTBENCH_HOST_MULTIARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${TESTBENCH_HOST_MULTIARCH}/cmake)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESTBENCH_WINDOWS_QT)

# Debian keeps wine64 out of PATH, in wine's library folder.
find_program(TESTBENCH_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(TESTBENCH_WINE64 NAMES wine64 wine)
if(TESTBENCH_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESTBENCH_WINE64})
endif()
