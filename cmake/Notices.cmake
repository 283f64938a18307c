# SPDX-License-Identifier: GPL-3.0-or-later
# The licences and notices that go with a package, as the install component
# "notices": the project's licence everywhere; on Windows, where the package
# carries the libraries the programs run on, also README.txt, a notices file
# with a row for every file of the install folder (what it is, its version,
# licence and source package), the licence texts and Debian's copyright files
# of the packages they come from, and the record of what the Windows Qt was
# built from. The rows also name the Debian source packages that the
# release's source archive carries (cmake/SourceArchive.cmake).
#
# TESTBENCH_NOTICES_DESTINATION is where they go: the top of the install
# folder on Windows, the package's documentation folder elsewhere.
if(WIN32)
  set(TESTBENCH_NOTICES_DESTINATION . CACHE PATH "Folder of the licences and notices")
else()
  set(TESTBENCH_NOTICES_DESTINATION ${CMAKE_INSTALL_DOCDIR} CACHE PATH "Folder of the licences and notices")
endif()
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TESTBENCH_NOTICES_DESTINATION} COMPONENT notices)
  return()
endif()

set(licences licences)

# Text files go as Windows' own programs read them best: with CRLF line ends
# and a .txt name. Each is converted while configuring into the build's
# wintext/ folder and installed from there; DESTINATION is its path in the
# install folder.
function(testbench_windows_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(converted ${CMAKE_BINARY_DIR}/wintext/${destination})
  file(WRITE ${converted} "${text}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  get_filename_component(folder ${destination} DIRECTORY)
  install(FILES ${converted} DESTINATION ${TESTBENCH_NOTICES_DESTINATION}/${folder} COMPONENT notices)
endfunction()

# The version of the Debian package that holds a file, and the source
# package it was built from; empty off Debian.
function(testbench_debian_package file out)
  set(${out} "" PARENT_SCOPE)
  find_program(TESTBENCH_DPKG_QUERY dpkg-query NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TESTBENCH_DPKG_QUERY)
    return()
  endif()
  file(REAL_PATH ${file} file)
  execute_process(COMMAND dpkg -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE ":.*" "" owner "${owner}")
  if(owner STREQUAL "")
    return()
  endif()
  execute_process(COMMAND ${TESTBENCH_DPKG_QUERY} -W -f=\${Version}\ \${source:Package}\ \${source:Version} ${owner}
                  OUTPUT_VARIABLE source ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${owner};${source}" PARENT_SCOPE)
endfunction()

# A "#define NAME "text"" of a header.
function(testbench_header_version header name out)
  file(STRINGS ${header} line REGEX "^#define[ \t]+${name}[ \t]+\"")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" version "${line}")
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# One row of the notices file: the installed files it covers, what they are,
# the licence files (installed under licences/) that hold their terms, and
# the Debian source package of their source (SOURCE, as name=version), which
# the source archive carries unless EXEMPT says that their licence does not
# ask for it (the NOTE then says why). FROM, a file of a Debian package,
# gives that source package and adds the package's copyright file to the
# terms.
set(TESTBENCH_NOTICES "")
set(TESTBENCH_NOTICE_TEXTS "")
set(TESTBENCH_SOURCE_PACKAGES "")
function(testbench_notice)
  cmake_parse_arguments(PARSE_ARGV 0 arg "EXEMPT" "NAME;VERSION;LICENCE;FROM;SOURCE;NOTE" "FILES;TEXTS;TERMS")
  set(entry "${arg_FILES}")
  string(REPLACE ";" " " entry "${entry}")
  string(APPEND entry "\n  ${arg_NAME} ${arg_VERSION}, ${arg_LICENCE}\n")
  if(arg_NOTE)
    string(APPEND entry "  ${arg_NOTE}\n")
  endif()
  set(texts ${arg_TEXTS})
  set(source ${arg_SOURCE})
  if(arg_FROM)
    testbench_debian_package(${arg_FROM} debian)
    if(debian)
      list(GET debian 0 binary)
      list(GET debian 1 versions)
      string(REGEX MATCH "^([^ ]+) ([^ ]+) ([^ ]+)$" matched "${versions}")
      string(APPEND entry "  from Debian's ${binary} ${CMAKE_MATCH_1}\n")
      set(source ${CMAKE_MATCH_2}=${CMAKE_MATCH_3})
      set(copyright /usr/share/doc/${binary}/copyright)
      if(EXISTS ${copyright})
        list(APPEND texts "${copyright}=${CMAKE_MATCH_2}.copyright.txt")
      endif()
    endif()
  endif()
  if(source)
    string(REPLACE "=" " " shown ${source})
    if(arg_EXEMPT)
      string(APPEND entry "  source: Debian's source package ${shown}, not in the source archive\n")
    else()
      string(APPEND entry "  source: Debian's source package ${shown}, in the source archive's debian/\n")
      set(TESTBENCH_SOURCE_PACKAGES ${TESTBENCH_SOURCE_PACKAGES} ${source} PARENT_SCOPE)
    endif()
  endif()
  set(names)
  foreach(text IN LISTS texts)
    string(REGEX REPLACE ".*=" "" name "${text}")
    list(APPEND names ${licences}/${name})
  endforeach()
  list(APPEND names ${arg_TERMS})
  string(REPLACE ";" " " names "${names}")
  string(APPEND entry "  terms: ${names}\n\n")
  set(TESTBENCH_NOTICES "${TESTBENCH_NOTICES}${entry}" PARENT_SCOPE)
  set(TESTBENCH_NOTICE_TEXTS ${TESTBENCH_NOTICE_TEXTS} ${texts} PARENT_SCOPE)
endfunction()

set(common /usr/share/common-licenses)
set(gpl3 "${PROJECT_SOURCE_DIR}/LICENSE=GPL-3.txt")
set(lgpl3 "${common}/LGPL-3=LGPL-3.txt")
set(lgpl21 "${common}/LGPL-2.1=LGPL-2.1.txt")
set(gpl2 "${common}/GPL-2=GPL-2.txt")

testbench_notice(FILES testbench.exe qvcheck.exe qorvex.dll LICENSE.txt README.txt NOTICES.txt
                       sources/windowsqt.txt
  NAME testbench VERSION ${PROJECT_VERSION} LICENCE GPL-3.0-or-later TEXTS ${gpl3}
  NOTE "qorvex.dll is the project's own stand-in for the Qorvex library, not the real library.
  source: the project's tree, in the source archive's ${PROJECT_NAME}-${PROJECT_VERSION}/")

if(TARGET Qt6::Core)
  set(qtnotices ${QT6_INSTALL_PREFIX}/share/testbench/notices)
  # The source packages the Windows Qt was built from, as its record names them.
  foreach(package qt6-base qscintilla2)
    file(STRINGS ${qtnotices}/windowsqt.txt line REGEX "^  ${package} [^ ]+$")
    string(REGEX REPLACE "^  ([^ ]+) ([^ ]+)$" "\\1=\\2" ${package}-source "${line}")
  endforeach()
  file(GLOB qtthirdparty RELATIVE ${qtnotices} ${qtnotices}/qt-thirdparty/*.txt)
  list(TRANSFORM qtthirdparty PREPEND ${licences}/)
  testbench_notice(FILES Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll platforms/qwindows.dll
                         styles/qwindowsvistastyle.dll
    NAME Qt VERSION ${Qt6_VERSION} LICENCE "LGPL-3.0-only, with the third-party code licences/qt-thirdparty.txt lists"
    TEXTS ${lgpl3} ${gpl3} ${gpl2} "${qtnotices}/qt6-base.copyright=qt6-base.copyright.txt"
          "${qtnotices}/qt-thirdparty.txt=qt-thirdparty.txt"
    TERMS ${qtthirdparty} SOURCE ${qt6-base-source}
    NOTE "built from Debian's sources as sources/windowsqt.txt records")
  testbench_header_version(${QSCINTILLA_INCLUDE_DIR}/Qsci/qsciglobal.h QSCINTILLA_VERSION_STR qsciversion)
  testbench_notice(FILES qscintilla2_qt6.dll NAME QScintilla VERSION ${qsciversion} LICENCE GPL-3.0-only
    TEXTS ${gpl3} "${qtnotices}/qscintilla2.copyright=qscintilla2.copyright.txt" SOURCE ${qscintilla2-source}
    NOTE "built from Debian's sources as sources/windowsqt.txt records")
  foreach(name IN LISTS qtthirdparty)
    string(REGEX REPLACE "^${licences}/" "" name ${name})
    testbench_windows_text(${qtnotices}/${name} ${licences}/${name})
  endforeach()
  testbench_windows_text(${qtnotices}/windowsqt.txt sources/windowsqt.txt)
endif()

find_file(TESTBENCH_GCRYPT_HEADER gcrypt.h REQUIRED)
find_file(TESTBENCH_GPGERROR_HEADER gpg-error.h REQUIRED)
testbench_header_version(${TESTBENCH_GCRYPT_HEADER} GCRYPT_VERSION gcryptversion)
testbench_header_version(${TESTBENCH_GPGERROR_HEADER} GPG_ERROR_VERSION gpgerrorversion)
testbench_notice(FILES libgcrypt-20.dll NAME libgcrypt VERSION ${gcryptversion} LICENCE LGPL-2.1-or-later
  FROM ${QORVEX_GCRYPT_DLL} TEXTS ${lgpl21})
testbench_notice(FILES libgpg-error-0.dll NAME libgpg-error VERSION ${gpgerrorversion}
  LICENCE LGPL-2.1-or-later FROM ${QORVEX_GPGERROR_DLL} TEXTS ${lgpl21})

if(TESTBENCH_RUNTIME_DLLS)
  list(GET TESTBENCH_RUNTIME_DLLS 0 libstdcxx)
  string(REGEX MATCH "^[0-9]+" gccversion ${CMAKE_CXX_COMPILER_VERSION})
  # The exception lets them go with the programs under terms of the
  # project's choosing, so the source archive does not carry GCC.
  testbench_debian_package(${libstdcxx} gccpackage)
  list(GET gccpackage 0 gccbinary)
  execute_process(COMMAND ${TESTBENCH_DPKG_QUERY} -W -f=\${Built-Using} ${gccbinary}
                  OUTPUT_VARIABLE gccsource OUTPUT_STRIP_TRAILING_WHITESPACE)
  testbench_notice(FILES libstdc++-6.dll libgcc_s_seh-1.dll NAME "GCC's runtime libraries"
    VERSION ${gccversion} LICENCE "GPL-3.0-or-later WITH GCC-exception-3.1"
    FROM ${libstdcxx} TEXTS ${gpl3} EXEMPT
    NOTE "the GCC Runtime Library Exception, in the copyright file, lets them go with the programs
  that link them under terms of the project's choosing; their source is GCC's (Debian's ${gccsource})")
  list(GET TESTBENCH_RUNTIME_DLLS 2 winpthread)
  find_file(TESTBENCH_MINGW_HEADER _mingw_mac.h REQUIRED)
  file(STRINGS ${TESTBENCH_MINGW_HEADER} mingwversion REGEX "^#define __MINGW64_VERSION_(MAJOR|MINOR|BUGFIX)")
  string(REGEX REPLACE "[^;]*[ \t]([0-9]+)" "\\1" mingwversion "${mingwversion}")
  string(REPLACE ";" "." mingwversion "${mingwversion}")
  # As Debian's copyright file gives winpthreads' files; the DLL's own
  # version block says ZPL, which none of its files carries.
  testbench_notice(FILES libwinpthread-1.dll NAME "mingw-w64's winpthreads" VERSION ${mingwversion}
    LICENCE "MIT AND BSD-3-Clause, parts public domain" FROM ${winpthread}
    NOTE "Debian's copyright file: expat (MIT) for winpthreads/*, BSD-3-clause for its pthread.h,
  pthread_compat.h and dll_math.c, public domain for clock.c and nanosleep.c. Its version
  block says ZPL, which the copyright file gives none of its files.")
endif()

# The notices file. The source archive's SHA-256 is known only once the
# release step has made it, before the zip: the install writes it in, or
# says that there is none, from TESTBENCH_SOURCE_ARCHIVE in the environment
# or the archive in the build folder.
set(TESTBENCH_SOURCE_ARCHIVE ${PROJECT_NAME}-${PROJECT_VERSION}-win64-source.tar.xz)
configure_file(${PROJECT_SOURCE_DIR}/console/windows/NOTICES.txt.in ${CMAKE_BINARY_DIR}/NOTICES.txt @ONLY)
install(CODE "set(testbench_notices \"${CMAKE_BINARY_DIR}/NOTICES.txt\")
set(testbench_archive \"${CMAKE_BINARY_DIR}/${TESTBENCH_SOURCE_ARCHIVE}\")
set(testbench_noticesfolder \"${TESTBENCH_NOTICES_DESTINATION}\")" COMPONENT notices)
install(CODE [[
  if(DEFINED ENV{TESTBENCH_SOURCE_ARCHIVE})
    set(testbench_archive "$ENV{TESTBENCH_SOURCE_ARCHIVE}")
  endif()
  if(EXISTS "${testbench_archive}")
    file(SHA256 "${testbench_archive}" sum)
  else()
    set(sum "not known: the release step (scripts/release.sh) did not make this folder")
  endif()
  file(READ "${testbench_notices}" text)
  string(REPLACE "%SOURCE_SHA256%" "${sum}" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${testbench_noticesfolder}/NOTICES.txt" "${text}")
]] COMPONENT notices)
testbench_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
testbench_windows_text(${PROJECT_SOURCE_DIR}/console/windows/README.txt README.txt)
list(REMOVE_DUPLICATES TESTBENCH_NOTICE_TEXTS)
foreach(text IN LISTS TESTBENCH_NOTICE_TEXTS)
  string(REGEX MATCH "^[^=]*" source "${text}")
  string(REGEX REPLACE ".*=" "" name "${text}")
  testbench_windows_text(${source} ${licences}/${name})
endforeach()
