# SPDX-License-Identifier: GPL-3.0-or-later
# The complete corresponding source of the Windows zip, beside it in the
# build folder: cmake --build <build> --target sourcearchive
# (scripts/sourcearchive.sh). Made before the zip, whose NOTICES.txt names
# its SHA-256 (cmake/Notices.cmake); the release step (scripts/release.sh)
# keeps that order. The command is kept in a script of the build folder,
# sourcearchive.sh [archive], which the tests run into their own folders.
if(NOT TARGET Qt6::Core)
  return()
endif()
set(packages ${TESTBENCH_SOURCE_PACKAGES})
string(REPLACE ";" " " packages "${packages}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sourcearchive.sh CONTENT [[
#!/usr/bin/env bash
exec bash "@PROJECT_SOURCE_DIR@/scripts/sourcearchive.sh" "${1:-@CMAKE_BINARY_DIR@/@TESTBENCH_SOURCE_ARCHIVE@}" \
  "@QT6_INSTALL_PREFIX@" @packages@
]] @ONLY)
add_custom_target(sourcearchive COMMAND bash ${CMAKE_BINARY_DIR}/sourcearchive.sh VERBATIM)
