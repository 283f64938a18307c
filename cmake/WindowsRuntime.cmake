# SPDX-License-Identifier: GPL-3.0-or-later
# What a Qt program of the project needs beside it on Windows, as
# windeployqt would lay it out: the Qt and QScintilla DLLs, the platform and
# style plugins in their folders, and the compiler's runtime DLLs, which Qt
# links. The build copies them into the programs' folder, so that the tests
# run there; the install puts them, qorvex.dll and libgcrypt's DLLs beside
# testbench.exe.
set(TESTBENCH_QT_DLLS
  $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
  $<TARGET_FILE:Qt6::PrintSupport> $<TARGET_FILE:QScintilla::QScintilla>)

# Empty, not unset: unset, the cached list of the last run would show through
# and grow on every configure.
set(TESTBENCH_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
  endif()
  list(APPEND TESTBENCH_RUNTIME_DLLS ${found})
endforeach()
# Also for the notices, which name them.
set(TESTBENCH_RUNTIME_DLLS ${TESTBENCH_RUNTIME_DLLS} CACHE INTERNAL "The compiler's runtime DLLs")

# QtTest and the offscreen plugin serve the tests only.
set(testdlls $<TARGET_FILE:Qt6::Test>)
set(platformplugins $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>)
set(styleplugins $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

# Copied again only when one of them changes, so that a build with nothing
# to do does nothing.
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(copied ${TESTBENCH_QT_DLLS} ${TESTBENCH_RUNTIME_DLLS} ${testdlls} ${platformplugins} ${styleplugins})
set(stamp ${CMAKE_CURRENT_BINARY_DIR}/windowsruntime.stamp)
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TESTBENCH_QT_DLLS} ${TESTBENCH_RUNTIME_DLLS} ${testdlls} ${bin}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platformplugins} ${bin}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${styleplugins} ${bin}/styles
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ${copied}
  VERBATIM)
add_custom_target(windowsruntime DEPENDS ${stamp})

install(FILES ${TESTBENCH_QT_DLLS} ${TESTBENCH_RUNTIME_DLLS} ${QORVEX_GCRYPT_DLL} ${QORVEX_GPGERROR_DLL}
  DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${styleplugins} DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)

# An install with stripping (cpack, cmake --install --strip) strips only what
# the project built; the copied DLLs carry their symbol tables (the compiler's
# runtime 23.7 MB, 2.0 MB without), so they are stripped here the same way.
set(copiednames)
foreach(dll ${TESTBENCH_QT_DLLS} ${TESTBENCH_RUNTIME_DLLS} ${QORVEX_GCRYPT_DLL} ${QORVEX_GPGERROR_DLL})
  if(dll MATCHES "^\\$<TARGET_FILE:(.*)>$")
    list(APPEND copiednames "$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>")
  else()
    get_filename_component(name ${dll} NAME)
    list(APPEND copiednames ${name})
  endif()
endforeach()
list(APPEND copiednames "platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>"
  "styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>")
install(CODE "set(testbench_strip \"${CMAKE_STRIP}\")
set(testbench_copied \"${copiednames}\")
set(testbench_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(name IN LISTS testbench_copied)
      execute_process(COMMAND "${testbench_strip}" --strip-unneeded
                      "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${testbench_bindir}/${name}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])
