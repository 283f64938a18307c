# SPDX-License-Identifier: GPL-3.0-or-later
# Every test of the tree runs with a home, XDG folders and a runtime folder
# of its own in the build folder, made empty for each run by the test
# `testfolders`, and with no D-Bus session unless it starts one itself:
# libdbus would otherwise fork dbus-launch from a threaded program, and
# such a child has been seen to spin forever in the sanitizer's allocator
# lock. A test's own WINEPREFIX is left as it is.
#
#   testbench_test_folders()   gives the tests of the current folder theirs
#
# Called by testbench_test; a folder that adds tests with add_test alone
# calls it itself. At the end of the configure every test of the tree must
# have been given its folders, or the configure fails naming those left.
function(testbench_test_folders)
  get_property(deferred DIRECTORY PROPERTY TESTBENCH_TEST_FOLDERS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY TESTBENCH_TEST_FOLDERS_DEFERRED ON)
    cmake_language(DEFER CALL _testbench_give_test_folders)
  endif()
endfunction()

# The end of a folder: all its tests are known by then.
function(_testbench_give_test_folders)
  set(root ${CMAKE_BINARY_DIR}/testfolders)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set(home ${root}/${test}/home)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      HOME=set:${home}
      XDG_CONFIG_HOME=set:${home}/.config
      XDG_DATA_HOME=set:${home}/.local/share
      XDG_CACHE_HOME=set:${home}/.cache
      XDG_RUNTIME_DIR=set:${root}/${test}/runtime
      # An address that libdbus cannot connect to, so it never autolaunches.
      DBUS_SESSION_BUS_ADDRESS=set:disabled:)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED testfolders)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESTBENCH_TESTS_WITH_FOLDERS ${tests})
endfunction()

# The end of the configure: the test that makes the folders, and the check
# that no test went without.
function(_testbench_check_test_folders)
  set(all)
  set(directories ${CMAKE_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(tests DIRECTORY ${directory} PROPERTY TESTS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND all ${tests})
    list(APPEND directories ${subdirectories})
  endwhile()
  get_property(given GLOBAL PROPERTY TESTBENCH_TESTS_WITH_FOLDERS)
  set(left ${all})
  list(REMOVE_ITEM left ${given})
  if(left)
    list(JOIN left ", " left)
    message(FATAL_ERROR "Tests without folders of their own (call testbench_test_folders() in their folder): ${left}")
  endif()
  list(JOIN all "\n" names)
  file(WRITE ${CMAKE_BINARY_DIR}/testfolders.txt "${names}\n")
  add_test(NAME testfolders COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_BINARY_DIR}/testfolders
    -DNAMES=${CMAKE_BINARY_DIR}/testfolders.txt -P ${PROJECT_SOURCE_DIR}/cmake/maketestfolders.cmake)
  set_tests_properties(testfolders PROPERTIES FIXTURES_SETUP testfolders)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _testbench_check_test_folders)
