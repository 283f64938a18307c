# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the install folder is staged, before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): its programs and DLLs signed with Authenticode
# when the environment gives a certificate (scripts/authenticode.sh).
if(NOT DEFINED ENV{TESTBENCH_AUTHENTICODE_CERT})
  return()
endif()
file(GLOB_RECURSE binaries ${CPACK_TEMPORARY_DIRECTORY}/*.exe ${CPACK_TEMPORARY_DIRECTORY}/*.dll)
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/authenticode.sh ${binaries} COMMAND_ERROR_IS_FATAL ANY)
