# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# The version blocks of the project's binaries, read back from the files by
# windres: the project's version in numbers and text, its name as the
# product, its makers and licence, and what each file is.
# Run as: cmake -DWINDRES=<windres> -DVERSION=<x.y.z.w> -DFILES=<file>=<description>;... -P checkversions.cmake
string(REPLACE "." ", " numbers ${VERSION})
set(failed)
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${entry}")
  set(file ${CMAKE_MATCH_1})
  set(description ${CMAKE_MATCH_2})
  get_filename_component(name ${file} NAME)
  execute_process(COMMAND ${WINDRES} -i ${file} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE result)
  if(result)
    list(APPEND failed "${name}: windres could not read it")
    continue()
  endif()
  if(name MATCHES "\\.dll$")
    set(type 0x2)
  else()
    set(type 0x1)
  endif()
  foreach(wanted
      " FILEVERSION ${numbers}\n" " PRODUCTVERSION ${numbers}\n" " FILETYPE ${type}\n"
      "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
      "VALUE \"ProductName\", \"testbench\"" "VALUE \"OriginalFilename\", \"${name}\""
      "VALUE \"FileDescription\", \"${description}\"" "VALUE \"CompanyName\", \"The testbench developers\""
      "VALUE \"LegalCopyright\", \"Copyright (C) ")
    string(FIND "${rc}" "${wanted}" at)
    if(at EQUAL -1)
      list(APPEND failed "${name}: no ${wanted}")
    endif()
  endforeach()
endforeach()
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "${failed}")
endif()
