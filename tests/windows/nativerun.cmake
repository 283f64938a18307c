# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows tests' runner on Windows itself, in the place of winerun.sh:
# there is no wine server to start or stop, and a program runs as it is.
# Run as: cmake -P nativerun.cmake start|stop|run <program> [argument...]
set(command)
foreach(index RANGE 4 ${CMAKE_ARGC})
  if(index LESS CMAKE_ARGC)
    list(APPEND command "${CMAKE_ARGV${index}}")
  endif()
endforeach()
if(CMAKE_ARGV3 STREQUAL "run")
  execute_process(COMMAND ${command} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${CMAKE_ARGV4} ended with ${code}")
  endif()
endif()
