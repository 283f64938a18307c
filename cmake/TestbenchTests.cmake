# SPDX-License-Identifier: GPL-3.0-or-later
# One way to register a test program, on every system.
#
#   testbench_test(<test> <target> FRAMEWORK doctest|qttest [PLATFORM <qpa platform>]
#                  [ENVIRONMENT <variable=value>...] [PROPERTIES <property> <value>...])
#
# In a cross build for Windows the program runs under wine through
# tests/windows/winerun.sh, on a copy of the run's wine prefix with a wine
# server of its own (apart), and passes only on
# exit code 0 with the line its framework ends a run without failures with
# (tests/windows/finished.sh): wine gives 0 also for a program it cut short.
# A QtTest program gets its platform on the command line there, as wine
# hands no QT_ variable from the shell to the program; elsewhere through
# QT_QPA_PLATFORM. Built on Windows, a program runs as it is, and the few
# tests that call TESTBENCH_WINERUN get tests/windows/nativerun.cmake, which
# needs neither bash nor a wine server. PROPERTIES come last and so override
# what is set here.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TESTBENCH_WINERUN bash ${PROJECT_SOURCE_DIR}/tests/windows/winerun.sh ${CMAKE_CROSSCOMPILING_EMULATOR})
elseif(WIN32)
  set(TESTBENCH_WINERUN ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/tests/windows/nativerun.cmake)
endif()

# A program's text in a terminal of a given width (tests/console/columns.sh):
#   ${TESTBENCH_COLUMNS} <columns> <sentence> ${TESTBENCH_COLUMNS_PROGRAM} <program> [argument...]
# under wine in a console of a prefix and server of its own (the program
# then runs through wine); empty where there is no terminal to make, on
# Windows itself.
if(NOT WIN32 OR CMAKE_CROSSCOMPILING)
  set(TESTBENCH_COLUMNS bash ${PROJECT_SOURCE_DIR}/tests/console/columns.sh)
endif()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TESTBENCH_COLUMNS bash ${PROJECT_SOURCE_DIR}/tests/windows/inconsole.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
      ${TESTBENCH_COLUMNS})
  set(TESTBENCH_COLUMNS_PROGRAM ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

function(testbench_test test target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FRAMEWORK;PLATFORM" "ENVIRONMENT;PROPERTIES")
  set(environment ${arg_ENVIRONMENT})
  if(arg_FRAMEWORK STREQUAL "doctest")
    set(finished "^\\[doctest\\] Status: SUCCESS!$")
    set(fixtures winetemplate)
  elseif(arg_FRAMEWORK STREQUAL "qttest")
    set(finished "^Totals: [0-9]+ passed, 0 failed, [0-9]+ skipped, 0 blacklisted")
    set(fixtures winetemplate qtfonts qttestoutput)
  else()
    message(FATAL_ERROR "testbench_test(${test}): FRAMEWORK doctest or qttest")
  endif()
  if(WIN32)
    if(arg_FRAMEWORK STREQUAL "qttest")
      testbench_qt_runtime(${target})
    endif()
  endif()
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(command bash ${PROJECT_SOURCE_DIR}/tests/windows/finished.sh ${finished} ${TESTBENCH_WINERUN} apart
                $<TARGET_FILE:${target}>)
    if(arg_FRAMEWORK STREQUAL "qttest")
      if(NOT arg_PLATFORM)
        set(arg_PLATFORM offscreen)
      endif()
      list(APPEND command -platform ${arg_PLATFORM})
    endif()
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${fixtures}" TIMEOUT 300)
    list(APPEND environment WINEDEBUG=-all)
  else()
    add_test(NAME ${test} COMMAND ${target})
    if(arg_PLATFORM)
      list(PREPEND environment QT_QPA_PLATFORM=${arg_PLATFORM})
    endif()
  endif()
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
  if(arg_PROPERTIES)
    set_tests_properties(${test} PROPERTIES ${arg_PROPERTIES})
  endif()
  testbench_test_folders()
endfunction()
