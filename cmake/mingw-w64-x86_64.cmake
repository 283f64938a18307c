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

# The C++ runtime and the thread library go into each binary, so that a
# program needs only the system's DLLs, qorvex.dll and libgcrypt's: -static
# makes the compiler take archives, and libraries named by their full path,
# as libgcrypt's import library is, stay as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Debian keeps wine64 out of PATH, in wine's library folder.
find_program(TESTBENCH_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(TESTBENCH_WINE64 NAMES wine64 wine)
if(TESTBENCH_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESTBENCH_WINE64})
endif()
