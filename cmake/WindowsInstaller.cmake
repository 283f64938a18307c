# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer beside the zip: cpack's External generator installs
# the same folder as the zip's and packaging/windows/msi.cmake builds
# <package file name>.msi from it with wixl (Debian's wixl package). Without
# wixl only the zip is made.
find_program(TESTBENCH_WIXL wixl NO_CMAKE_FIND_ROOT_PATH)
find_program(TESTBENCH_WIXL_HEAT wixl-heat NO_CMAKE_FIND_ROOT_PATH)
if(NOT TESTBENCH_WIXL OR NOT TESTBENCH_WIXL_HEAT)
  message(STATUS "No wixl: cpack makes the zip but no MSI")
  return()
endif()
list(APPEND CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/msi.cmake)
set(CPACK_PACKAGE_VENDOR ${TESTBENCH_COMPANY})
# All four fields: CPACK_PACKAGE_VERSION has three.
set(CPACK_TESTBENCH_VERSION ${PROJECT_VERSION})
set(CPACK_TESTBENCH_WIXL ${TESTBENCH_WIXL})
set(CPACK_TESTBENCH_WIXL_HEAT ${TESTBENCH_WIXL_HEAT})
set(CPACK_TESTBENCH_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/testbench.wxs)
set(CPACK_TESTBENCH_ICON ${PROJECT_SOURCE_DIR}/console/windows/testbench.ico)
# The same for every version, for ever: Windows finds the older versions
# to replace by it.
set(CPACK_TESTBENCH_UPGRADE_CODE 8E27FD2F-9657-4374-89CE-6CC80A22A6B3)
