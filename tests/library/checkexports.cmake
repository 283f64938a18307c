# SPDX-License-Identifier: GPL-3.0-or-later
# The shared library exports exactly the entry points of
# library/qorvexentrypoints.h and carries its SONAME.
# Run as: cmake -DLIBRARY=<file> -DNM=<nm> -DREADELF=<readelf> -P checkexports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QorvexEntryPoints.cmake)
qorvex_checkexported("${names}")

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "Library soname: \\[libqorvex\\.so\\.1\\]")
  message(FATAL_ERROR "no SONAME libqorvex.so.1 in ${LIBRARY}")
endif()
