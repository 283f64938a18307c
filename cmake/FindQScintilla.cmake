# QScintilla for Qt 6, which ships no CMake package on Debian (nor in the
# Windows prefix of scripts/windowsqt.sh): the imported target
# QScintilla::QScintilla. Find Qt6 Widgets first.
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}")
set(dllvariable)
if(WIN32)
  # What was found is the import library; the DLL sits in the Qt's bin.
  find_file(QSCINTILLA_DLL qscintilla2_qt6.dll PATH_SUFFIXES bin)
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
