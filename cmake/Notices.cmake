# SPDX-License-Identifier: GPL-3.0-or-later
# The licences and notices that go with a package, as the install component
# "notices": the project's licence everywhere; on Windows, where the package
# carries the libraries the programs run on, also README.txt, a notices file
# naming each library with its version and licence, the licence texts and
# Debian's copyright files of the packages they come from, and the record of
# what the Windows Qt was built from.
#
# TESTBENCH_NOTICES_DESTINATION is where they go: the top of the install
# folder on Windows, the package's documentation folder elsewhere.
if(WIN32)
  set(TESTBENCH_NOTICES_DESTINATION . CACHE PATH "Folder of the licences and notices")
else()
  set(TESTBENCH_NOTICES_DESTINATION ${CMAKE_INSTALL_DOCDIR} CACHE PATH "Folder of the licences and notices")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TESTBENCH_NOTICES_DESTINATION} COMPONENT notices)

if(NOT WIN32)
  return()
endif()

set(licences ${TESTBENCH_NOTICES_DESTINATION}/licences)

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

# One entry of the notices file: the installed files it covers, what they
# are, and the licence files (installed under licences/) that hold their
# terms. A Debian copyright file of the package that holds FROM goes with
# them, named after its source package.
set(TESTBENCH_NOTICES "")
set(TESTBENCH_NOTICE_TEXTS "")
function(testbench_notice)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;VERSION;LICENCE;FROM;NOTE" "FILES;TEXTS")
  set(entry "${arg_FILES}")
  string(REPLACE ";" " " entry "${entry}")
  string(APPEND entry "\n  ${arg_NAME} ${arg_VERSION}, ${arg_LICENCE}\n")
  if(arg_NOTE)
    string(APPEND entry "  ${arg_NOTE}\n")
  endif()
  set(texts ${arg_TEXTS})
  if(arg_FROM)
    testbench_debian_package(${arg_FROM} debian)
    if(debian)
      list(GET debian 0 binary)
      list(GET debian 1 versions)
      string(REGEX MATCH "^([^ ]+) (([^ ]+) .*)$" matched "${versions}")
      set(version ${CMAKE_MATCH_1})
      set(source ${CMAKE_MATCH_2})
      set(sourcename ${CMAKE_MATCH_3})
      string(APPEND entry "  from Debian's ${binary} ${version}, source package ${source}\n")
      set(copyright /usr/share/doc/${binary}/copyright)
      if(EXISTS ${copyright})
        list(APPEND texts "${copyright}=${sourcename}.copyright")
      endif()
    endif()
  endif()
  set(names)
  foreach(text IN LISTS texts)
    string(REGEX REPLACE ".*=" "" name "${text}")
    list(APPEND names licences/${name})
  endforeach()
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

testbench_notice(FILES testbench.exe qvcheck.exe qorvex.dll NAME testbench VERSION ${PROJECT_VERSION}
  LICENCE GPL-3.0-or-later TEXTS ${gpl3}
  NOTE "qorvex.dll is the project's own stand-in for the Qorvex library, not the real library.")

if(TARGET Qt6::Core)
  set(qtnotices ${QT6_INSTALL_PREFIX}/share/testbench/notices)
  testbench_notice(FILES Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll platforms/qwindows.dll
                         styles/qwindowsvistastyle.dll
    NAME Qt VERSION ${Qt6_VERSION} LICENCE "LGPL-3.0-only (Qt's third-party parts: licences/qt-thirdparty.txt)"
    TEXTS ${lgpl3} ${gpl3} ${gpl2} "${qtnotices}/qt6-base.copyright=qt6-base.copyright"
          "${qtnotices}/qt-thirdparty.txt=qt-thirdparty.txt"
    NOTE "built from Debian's sources as sources/windowsqt.txt records")
  testbench_header_version(${QSCINTILLA_INCLUDE_DIR}/Qsci/qsciglobal.h QSCINTILLA_VERSION_STR qsciversion)
  testbench_notice(FILES qscintilla2_qt6.dll NAME QScintilla VERSION ${qsciversion} LICENCE GPL-3.0-only
    TEXTS ${gpl3} "${qtnotices}/qscintilla2.copyright=qscintilla2.copyright"
    NOTE "built from Debian's sources as sources/windowsqt.txt records")
  file(GLOB qtthirdparty ${qtnotices}/qt-thirdparty/*.txt)
  install(FILES ${qtthirdparty} DESTINATION ${licences}/qt-thirdparty COMPONENT notices)
  install(FILES ${qtnotices}/windowsqt.txt DESTINATION ${TESTBENCH_NOTICES_DESTINATION}/sources COMPONENT notices)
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
  testbench_notice(FILES libstdc++-6.dll libgcc_s_seh-1.dll NAME "GCC's runtime libraries"
    VERSION ${gccversion} LICENCE "GPL-3.0-or-later WITH GCC-exception-3.1"
    FROM ${libstdcxx} TEXTS ${gpl3}
    NOTE "the GCC Runtime Library Exception is in the copyright file")
  list(GET TESTBENCH_RUNTIME_DLLS 2 winpthread)
  find_file(TESTBENCH_MINGW_HEADER _mingw_mac.h REQUIRED)
  file(STRINGS ${TESTBENCH_MINGW_HEADER} mingwversion REGEX "^#define __MINGW64_VERSION_(MAJOR|MINOR|BUGFIX)")
  string(REGEX REPLACE "[^;]*[ \t]([0-9]+)" "\\1" mingwversion "${mingwversion}")
  string(REPLACE ";" "." mingwversion "${mingwversion}")
  testbench_notice(FILES libwinpthread-1.dll NAME "mingw-w64's winpthreads" VERSION ${mingwversion}
    LICENCE "MIT AND BSD-3-Clause" FROM ${winpthread})
endif()

configure_file(${PROJECT_SOURCE_DIR}/console/windows/NOTICES.txt.in ${CMAKE_BINARY_DIR}/NOTICES.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/NOTICES.txt ${PROJECT_SOURCE_DIR}/console/windows/README.txt
  DESTINATION ${TESTBENCH_NOTICES_DESTINATION} COMPONENT notices)
list(REMOVE_DUPLICATES TESTBENCH_NOTICE_TEXTS)
foreach(text IN LISTS TESTBENCH_NOTICE_TEXTS)
  string(REGEX MATCH "^[^=]*" source "${text}")
  string(REGEX REPLACE ".*=" "" name "${text}")
  install(FILES ${source} DESTINATION ${licences} RENAME ${name} COMPONENT notices)
endforeach()
