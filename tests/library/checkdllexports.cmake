# SPDX-License-Identifier: GPL-3.0-or-later
# qorvex.dll is a 64-bit DLL of that name that exports exactly the entry
# points of library/qorvexentrypoints.h, by their plain names, and needs
# nothing beyond the system and libgcrypt. Run as: cmake -DLIBRARY=<file> -DOBJDUMP=<objdump> -P checkexports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

if(NOT table MATCHES "Magic[\t ]+020b")
  message(FATAL_ERROR "${LIBRARY} is not a 64-bit image")
endif()
if(NOT table MATCHES "\nName[\t ]+[0-9a-f]+ qorvex\\.dll\n")
  message(FATAL_ERROR "the export table does not name qorvex.dll")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" names "${table}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" names "${names}")
list(TRANSFORM names REPLACE "^.* " "")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QorvexEntryPoints.cmake)
qorvex_checkexported("${names}")

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${table}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
list(TRANSFORM imports TOLOWER)
list(REMOVE_ITEM imports kernel32.dll msvcrt.dll libgcrypt-20.dll)
if(imports)
  message(FATAL_ERROR "needs DLLs beyond the system and libgcrypt: ${imports}")
endif()
