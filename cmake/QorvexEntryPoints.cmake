# SPDX-License-Identifier: GPL-3.0-or-later
# The names of the library's entry points, read from the one list of them,
# library/qorvexentrypoints.h. Included by the build and by the export checks
# that run as scripts (cmake -P).
set(QORVEX_ENTRYPOINTS_HEADER ${CMAKE_CURRENT_LIST_DIR}/../library/qorvexentrypoints.h)

# qorvex_entrypoints(variable): the names, in the order the list gives them.
function(qorvex_entrypoints variable)
  # Read whole: file(STRINGS) would keep the lines' trailing backslashes,
  # which escape the list separator.
  file(READ ${QORVEX_ENTRYPOINTS_HEADER} text)
  string(REGEX MATCHALL "\n[ \t]*X\\([A-Za-z_][A-Za-z_0-9]*," names "${text}")
  list(TRANSFORM names REPLACE "^\n[ \t]*X\\(([A-Za-z_0-9]+),$" "\\1")
  if(NOT names)
    message(FATAL_ERROR "no entry points in ${QORVEX_ENTRYPOINTS_HEADER}")
  endif()
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    # A change of the list configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QORVEX_ENTRYPOINTS_HEADER})
  endif()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# qorvex_checkexported(names): fails unless names, in any order, are
# exactly the entry points.
function(qorvex_checkexported names)
  qorvex_entrypoints(expected)
  list(SORT expected)
  list(SORT names)
  if(NOT names STREQUAL expected)
    message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
  endif()
endfunction()
