# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# The installer of another version, built as cpack builds the release's (the
# build's CPack settings and packaging/windows/msi.cmake) from the folder
# TREE, into OUTPUT.
# Run as: cmake -DBUILD=<build folder> -DTREE=<folder> -DVERSION=<a.b.c.d> -DOUTPUT=<file.msi> -P othermsi.cmake
include(${BUILD}/CPackConfig.cmake)
get_filename_component(top ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME_WE)
set(CPACK_TEMPORARY_DIRECTORY ${TREE})
set(CPACK_TOPLEVEL_DIRECTORY ${top})
set(CPACK_PACKAGE_FILE_NAME ${name})
set(CPACK_TESTBENCH_VERSION ${VERSION})
include(${CPACK_EXTERNAL_PACKAGE_SCRIPT})
