# SPDX-License-Identifier: GPL-3.0-or-later
# cpack's External generator runs this on the folder it installed, the same
# as the zip's: testbench.wxs and wixl-heat's components of every file in
# it, built by wixl into <package file name>.msi.
cmake_minimum_required(VERSION 3.25)

set(tree ${CPACK_TEMPORARY_DIRECTORY})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# testbench.exe has its component in testbench.wxs, with the shortcut.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
list(REMOVE_ITEM files testbench.exe)
list(SORT files)
list(TRANSFORM files PREPEND "${tree}/")
list(JOIN files "\n" listed)
file(WRITE ${work}/files.txt "${listed}\n")
execute_process(COMMAND ${CPACK_TESTBENCH_WIXL_HEAT} --prefix ${tree}/ --directory-ref INSTALLDIR
                        --component-group Files --var var.SourceDir --win64
                INPUT_FILE ${work}/files.txt OUTPUT_FILE ${work}/files.wxs COMMAND_ERROR_IS_FATAL ANY)

# wixl takes the files' paths relative to the folder it runs in.
file(COPY_FILE ${CPACK_TESTBENCH_ICON} ${work}/testbench.ico)
file(RELATIVE_PATH source ${CPACK_TOPLEVEL_DIRECTORY} ${tree})

# A version has one product code, made from the upgrade code, which stays
# the same for every version.
set(version ${CPACK_TESTBENCH_VERSION})
string(UUID productcode NAMESPACE ${CPACK_TESTBENCH_UPGRADE_CODE} NAME ${version} TYPE SHA1 UPPER)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" matched ${version})
if(NOT matched)
  message(FATAL_ERROR "version ${version} has not the three fields that Windows compares")
endif()
math(EXPR next "${CMAKE_MATCH_3} + 1")
set(nextversion ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next})
execute_process(
  COMMAND ${CPACK_TESTBENCH_WIXL} --arch x64 --output ${msi}
          -D SourceDir=${source} -D Win64=yes -D Icon=msi/testbench.ico
          -D Version=${version} -D NextVersion=${nextversion} -D ProductCode=${productcode}
          -D UpgradeCode=${CPACK_TESTBENCH_UPGRADE_CODE} -D Publisher=${CPACK_PACKAGE_VENDOR}
          -D Description=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
          ${CPACK_TESTBENCH_WXS} ${work}/files.wxs
  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
