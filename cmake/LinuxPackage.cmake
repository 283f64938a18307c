# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux install and its Debian packages. Included before the project's
# folders, so that the strip setting reaches every install rule after it;
# testbench_linux_package(), called once every target exists, adds the rest:
#   component console      the program, libqorvex.so.1, the desktop entry,
#                          icons, AppStream metainfo, man page and copyright
#   component development  qorvex.h, the link name, a pkg-config file and a
#                          CMake package (find_package(Qorvex))
# cpack -G DEB makes testbench_<version>_<arch>.deb and
# testbench-dev_<version>_<arch>.deb of them. A package goes to /usr and
# carries no library search path, so it is made from a build configured
# with CMAKE_INSTALL_PREFIX=/usr (the package preset).

# Installed binaries go without their debug information, as packaged ones
# do; OFF keeps it for debugging an installed copy.
option(TESTBENCH_INSTALL_STRIP "Strip the binaries that cmake --install installs" ON)
if(TESTBENCH_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP 1)" ALL_COMPONENTS)
endif()

set(TESTBENCH_LINUX_FILES ${PROJECT_SOURCE_DIR}/packaging/linux)
set(TESTBENCH_RESOURCES ${PROJECT_SOURCE_DIR}/console/resources)
set(TESTBENCH_APP_ID org.testbench.testbench)

# Compressed as Debian's tools do (best, without name or time stamp), while
# configuring: nothing to build, so any set of targets installs them.
function(testbench_gzip source compressed)
  get_filename_component(folder ${compressed} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${TESTBENCH_GZIP} -9nc ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

function(testbench_linux_package)
  set(files ${TESTBENCH_LINUX_FILES})
  set(generated ${PROJECT_BINARY_DIR}/packaging)
  get_target_property(qorvex_version qorvex VERSION)
  find_program(TESTBENCH_GZIP gzip REQUIRED)

  # Development: what building against the stand-in takes.
  install(TARGETS qorvex_api EXPORT QorvexTargets)
  install(FILES ${PROJECT_SOURCE_DIR}/library/qorvex.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvex)
  install(EXPORT QorvexTargets NAMESPACE Qorvex:: DESTINATION ${cmakedir} COMPONENT development)
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${files}/QorvexConfig.cmake.in ${generated}/QorvexConfig.cmake
    INSTALL_DESTINATION ${cmakedir})
  write_basic_package_version_file(${generated}/QorvexConfigVersion.cmake
    VERSION ${qorvex_version} COMPATIBILITY SameMajorVersion)
  install(FILES ${generated}/QorvexConfig.cmake ${generated}/QorvexConfigVersion.cmake
    DESTINATION ${cmakedir} COMPONENT development)
  # Relative to its own folder, so that it holds wherever the files go.
  file(RELATIVE_PATH pc_up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" pc_up ${pc_up})
  configure_file(${files}/qorvex.pc.in ${generated}/qorvex.pc @ONLY)
  install(FILES ${generated}/qorvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

  if(TARGET testbench)
    set(resources ${TESTBENCH_RESOURCES})
    install(FILES ${resources}/${TESTBENCH_APP_ID}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT console)
    install(FILES ${resources}/${TESTBENCH_APP_ID}.metainfo.xml
      DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT console)
    foreach(size 16 22 24 32 48 64 128)
      install(FILES ${resources}/icons/testbench-${size}.png RENAME testbench.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT console)
    endforeach()
    install(FILES ${resources}/testbench.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT console)
    install(FILES ${resources}/icons/testbench.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT console)
    # Its version and its sample of --version name this build's.
    configure_file(${files}/testbench.1.in ${generated}/testbench.1 @ONLY)
    testbench_gzip(${generated}/testbench.1 ${generated}/testbench.1.gz)
    install(FILES ${generated}/testbench.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT console)
  endif()

  # The Debian packages.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME testbench)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "the testbench developers")
  set(CPACK_PACKAGE_CONTACT ${TESTBENCH_CONTACT})
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_COMPONENTS_ALL console development)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://testbench.invalid/")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libqorvex.so.1 is in the console package itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME testbench)
  # The window needs a platform plugin, which no library links: the xcb one
  # is in qt6-qpa-plugins, which libqt6gui6 only recommends. dpkg-shlibdeps'
  # list is added to this.
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS qt6-qpa-plugins)
  # The first line of each description is its package's summary: CPackDeb
  # puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before it unless that is CPack's
  # default.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
  set(CPACK_DEBIAN_CONSOLE_DESCRIPTION "Test console for the Qorvex file-encryption library
A window that drives each of the functions of the Qorvex
password-based file-encryption library by hand, with progress,
cancellation, the result code, the time taken and the throughput.
The package holds the stand-in library libqorvex.so.1 as well.")
  # ldconfig runs through its trigger, as Debian's library packages do.
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA ${files}/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME testbench-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "testbench (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Development files of the Qorvex stand-in library
The header qorvex.h, the link name of libqorvex.so.1, a pkg-config file
(qorvex) and a CMake package (find_package(Qorvex), Qorvex::qorvex).")

  # Each package's copyright and changelog, as Debian keeps them for a
  # native package.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(version ${PROJECT_VERSION})
  set(maintainer ${CPACK_PACKAGE_CONTACT})
  foreach(pair console:testbench development:testbench-dev)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 component)
    list(GET pair 1 package)
    configure_file(${files}/changelog.in ${generated}/${package}/changelog @ONLY)
    testbench_gzip(${generated}/${package}/changelog ${generated}/${package}/changelog.gz)
    install(FILES ${files}/copyright ${generated}/${package}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endforeach()
  # The man page points to it.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT console)

  include(CPack)
endfunction()
