# SPDX-License-Identifier: GPL-3.0-or-later
# Every promise of qvcheck's table that this system can see has a case that
# checks it, and a broken build that qvcheck fails on such a case; or the
# table says why not. Run as:
#   cmake -DQVCHECK=<program> [-DEMULATOR=<x|y|...>] -DSYSTEM=<linux|windows>
#         -DCAUGHT=<id|id|...> -P traceability.cmake
# CAUGHT holds the PROMISES of the broken_library() rows whose tests run
# here; each of those tests shows its build failed on its promises.
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" caught "${CAUGHT}")
execute_process(COMMAND ${emulator} ${QVCHECK} --promises
  RESULT_VARIABLE code OUTPUT_VARIABLE table ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qvcheck --promises exited with ${code}:\n${errors}")
endif()
# One list item a line; the sentences' own semicolons and brackets would
# split or join items.
string(REPLACE "\r" "" table "${table}")
string(REGEX REPLACE "[][;]" "," table "${table}")
string(REPLACE "\n" ";" lines "${table}")

# A row starts with its id, then where it is seen and what checks it; the
# lines after it, indented, go on with those and give its sentence.
set(ids)
set(id)
foreach(line IN LISTS lines)
  if(line MATCHES "^([a-z0-9]+\\.[a-z0-9]+) +(both|linux|windows) +(.*)$")
    set(id ${CMAKE_MATCH_1})
    list(APPEND ids ${id})
    set(seen_${id} ${CMAKE_MATCH_2})
    set(checks_${id} "${CMAKE_MATCH_3}")
  elseif(id AND line MATCHES "^ +no broken build: ")
    set(nobroken_${id} TRUE)
  endif()
endforeach()
if(NOT ids)
  message(FATAL_ERROR "qvcheck --promises printed no promise:\n${table}")
endif()

set(nocase)
set(uncaught)
foreach(id IN LISTS ids)
  # Here alone: the promises seen on both systems are the Linux build's to
  # show caught, as its broken builds are.
  if(NOT (seen_${id} STREQUAL SYSTEM OR (seen_${id} STREQUAL "both" AND SYSTEM STREQUAL "linux")))
    continue()
  endif()
  if(checks_${id} MATCHES "^no case: ")
    # Seen by no case, and so by no broken build either.
  elseif(checks_${id} STREQUAL "no case yet")
    list(APPEND nocase ${id})
  elseif(NOT id IN_LIST caught AND NOT nobroken_${id})
    list(APPEND uncaught ${id})
  endif()
endforeach()
set(unknown)
foreach(id IN LISTS caught)
  if(NOT id IN_LIST ids)
    list(APPEND unknown ${id})
  endif()
endforeach()

set(report)
if(nocase)
  list(JOIN nocase "\n  " text)
  string(APPEND report "promises that no case checks yet (tag a case with the id, or give the reason in "
    "qvcheck/promises.cpp):\n  ${text}\n")
endif()
if(uncaught)
  list(JOIN uncaught "\n  " text)
  string(APPEND report "promises with a case but no broken build shown caught on them (name the id in a "
    "broken_library() row's PROMISES, or give the reason in qvcheck/promises.cpp):\n  ${text}\n")
endif()
if(unknown)
  list(JOIN unknown "\n  " text)
  string(APPEND report "PROMISES of broken builds that the table lacks:\n  ${text}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
