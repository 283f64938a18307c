# SPDX-License-Identifier: GPL-3.0-or-later
# The version block of a Windows binary of the project: the project's name
# and version, its makers and licence, and what the file is.
set(TESTBENCH_COMPANY "The testbench developers")
set(TESTBENCH_COPYRIGHT "Copyright (C) 2026 the testbench developers. GPL-3.0-or-later: see LICENSE.txt.")

# Writes <file name>.version.rc into the current binary folder; a target
# given with TARGET gets it among its sources, otherwise an .rc that the
# caller writes includes it.
function(testbench_version_resource filename description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TARGET" "")
  get_filename_component(versionname ${filename} NAME_WE)
  set(versionfilename ${filename})
  set(versiondescription ${description})
  if(filename MATCHES "\\.dll$")
    set(versionfiletype VFT_DLL)
  else()
    set(versionfiletype VFT_APP)
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${filename}.version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versioninfo.rc.in ${resource} @ONLY)
  if(arg_TARGET)
    target_sources(${arg_TARGET} PRIVATE ${resource})
  endif()
endfunction()
