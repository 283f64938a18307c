# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<folder> -DNAMES=<file> -P maketestfolders.cmake: ROOT made
# anew with a home and a runtime folder (0700, as XDG wants it) for each
# test named in NAMES, one a line.
if(NOT ROOT OR NOT NAMES)
  message(FATAL_ERROR "maketestfolders.cmake: -DROOT=<folder> -DNAMES=<file>")
endif()
file(REMOVE_RECURSE ${ROOT})
file(STRINGS ${NAMES} tests)
foreach(test IN LISTS tests)
  file(MAKE_DIRECTORY ${ROOT}/${test}/home/.config ${ROOT}/${test}/home/.local/share ${ROOT}/${test}/home/.cache
       ${ROOT}/${test}/runtime)
  file(CHMOD ${ROOT}/${test}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
