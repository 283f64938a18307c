# SPDX-License-Identifier: GPL-3.0-or-later
# QScintilla for Qt 6, which ships no CMake package on Debian (nor in the
# Windows prefix of scripts/windowsqt.sh): the imported target
# QScintilla::QScintilla. Find Qt6 Widgets first.
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}")
set(dllvariable)
if(WIN32)
  # What was found is the import library. QScintilla's own install puts the
  # DLL beside it, in Qt's lib; scripts/windowsqt.sh moves it to Qt's bin.
  get_filename_component(qscintillalibdir "${QSCINTILLA_LIBRARY}" DIRECTORY)
  find_file(QSCINTILLA_DLL qscintilla2_qt6.dll HINTS "${qscintillalibdir}" "${qscintillalibdir}/../bin"
            PATH_SUFFIXES bin lib)
  set(dllvariable QSCINTILLA_DLL)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla REQUIRED_VARS QSCINTILLA_LIBRARY QSCINTILLA_INCLUDE_DIR ${dllvariable})

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla SHARED IMPORTED GLOBAL)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
  if(WIN32)
    # QSCINTILLA_DLL makes its classes dllimport: without it a signal's
    # address taken here is the import stub's, which Qt's connect does not
    # find among the class's signals.
    set_target_properties(QScintilla::QScintilla PROPERTIES
      IMPORTED_IMPLIB "${QSCINTILLA_LIBRARY}"
      IMPORTED_LOCATION "${QSCINTILLA_DLL}"
      INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL)
  endif()
endif()
