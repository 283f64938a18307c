# SPDX-License-Identifier: GPL-3.0-or-later
# Runs qvcheck --inputs and checks its exit code and output. When it must find
# a fault, the first input it saved is replayed through --replay, which must
# fail with the same words. Run as:
#   cmake -DQVCHECK=<program> [-DEMULATOR=<x|y|...>] -DLIBRARY=<library> -DINPUTS=<n> -DSEED=<n>
#         -DFINDINGS=<folder> -DCODE=<exit code> -DOUTPUT=<regex> [-DJUNIT=<file> -DFAILED=<id|id|...>]
#         [-DOPTIONS=<a|b|...>] -P fuzz.cmake
# With JUNIT, the decoders' cases that fail in it are exactly FAILED.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE "${FINDINGS}")
set(junit)
if(JUNIT)
  file(REMOVE "${JUNIT}")
  set(junit --junit ${JUNIT})
endif()
execute_process(COMMAND ${emulator} ${QVCHECK} --inputs ${INPUTS} --seed ${SEED} --findings ${FINDINGS} ${junit} ${options}
  ${LIBRARY}
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT code STREQUAL CODE)
  message(FATAL_ERROR "qvcheck --inputs exited with ${code}, expected ${CODE}")
endif()
if(NOT output MATCHES "\n${INPUTS} inputs in [0-9.]+ s, [0-9.]+ execs/s [^\n]*, [0-9]+ failed\n")
  message(FATAL_ERROR "no line with the ${INPUTS} inputs tried, the rate and the failures")
endif()
if(NOT "${output}${errors}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${OUTPUT}")
endif()
if(JUNIT)
  file(STRINGS "${JUNIT}" cases REGEX "^<testcase ")
  set(failed)
  foreach(line IN LISTS cases)
    if(line MATCHES "^<testcase name=\"([^\"]*)\"[^>]*><failure")
      list(APPEND failed "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(REPLACE "|" ";" expected "${FAILED}")
  if(NOT failed STREQUAL expected)
    message(FATAL_ERROR "the JUnit file fails '${failed}', expected '${expected}'")
  endif()
endif()
if(CODE STREQUAL "1")
  if(NOT output MATCHES "\n(fail  [^\n]+)\n[^\n]*\n +again: qvcheck --replay ([^ \n]+) ")
    message(FATAL_ERROR "no failure with a reproduction command")
  endif()
  set(failure "${CMAKE_MATCH_1}")
  set(saved "${CMAKE_MATCH_2}")
  # Under wine the path ends in a Windows name, joined with a backslash.
  file(TO_CMAKE_PATH "${saved}" savedpath)
  if(NOT EXISTS "${savedpath}")
    message(FATAL_ERROR "the failing input was not saved as ${saved}")
  endif()
  execute_process(COMMAND ${emulator} ${QVCHECK} --replay ${saved} ${options} ${LIBRARY}
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}${errors}")
  string(FIND "${output}" "${failure}\n" at)
  if(NOT code STREQUAL "1" OR at EQUAL -1)
    message(FATAL_ERROR "--replay ${saved} exited with ${code}, expected 1 and: ${failure}")
  endif()
endif()
