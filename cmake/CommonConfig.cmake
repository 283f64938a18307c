# SPDX-License-Identifier: GPL-3.0-or-later
# Flags every target of the project shares.
add_library(testbench_common INTERFACE)
# Warnings are errors only where the project's presets and CI ask for it: a
# newer compiler's new warning must not break the build of someone who only
# wants to use the program.
target_compile_options(testbench_common INTERFACE -Wall -Wextra $<$<BOOL:${TESTBENCH_WERROR}>:-Werror>)
# Except one: a switch that misses an enumerator. The switches over the
# entry points, their families and directions have no default, so that one
# added to library/qorvexentrypoints.h stops the build at each place that
# must handle it, and names it.
target_compile_options(testbench_common INTERFACE -Werror=switch)
target_compile_definitions(testbench_common INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT)

if(TESTBENCH_SANITIZE)
  target_compile_options(testbench_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(testbench_common INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  # The C++ runtime and the thread library go into each binary, so that a
  # program needs only the system's DLLs, qorvex.dll and libgcrypt's: -static
  # makes the compiler take archives, and libraries named by their full path,
  # as libgcrypt's import library is, stay as they are. Binaries on Qt set
  # TESTBENCH_SHARED_RUNTIME: C++ objects pass between them and Qt, so they
  # share the runtime DLLs that Qt links.
  target_link_options(testbench_common INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TESTBENCH_SHARED_RUNTIME>>>:-static>")
endif()

# testbench_qt_runtime(<target>): a binary on Qt. On Windows it shares the
# runtime DLLs with Qt (TESTBENCH_SHARED_RUNTIME above), and a program gets
# Qt's DLLs and plugins copied beside it (cmake/WindowsRuntime.cmake).
function(testbench_qt_runtime target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES TESTBENCH_SHARED_RUNTIME ON)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} windowsruntime)
    endif()
  endif()
endfunction()
