# The unit and end-to-end tests, in one program. The tools they drive are found here, so that a
# missing one stops the configuration with its name rather than skipping tests in silence.
find_package(GTest REQUIRED)
include(GoogleTest)

function(nodlog_require_tool var what)
  if(NOT ${var})
    message(FATAL_ERROR "${what} is needed by the tests: scripts/setup.sh installs it "
                        "(or configure with -DBUILD_TESTING=OFF)")
  endif()
endfunction()
find_program(NODLOG_TMUX tmux)
nodlog_require_tool(NODLOG_TMUX "tmux")
find_program(NODLOG_CHROMIUM chromium)
nodlog_require_tool(NODLOG_CHROMIUM "chromium")
find_program(NODLOG_LINTIAN lintian)
nodlog_require_tool(NODLOG_LINTIAN "lintian")
find_program(NODLOG_DPKG_DEB dpkg-deb)
nodlog_require_tool(NODLOG_DPKG_DEB "dpkg-deb")
# A GlusterFS volume, mounted twice, stands for a board shared by two machines.
find_program(NODLOG_GLUSTERD glusterd PATHS /usr/sbin /sbin)
nodlog_require_tool(NODLOG_GLUSTERD "glusterd (packages glusterfs-server and glusterfs-client)")
# The faked clock is preloaded into the built programs, so the library itself is wanted.
find_program(NODLOG_DOSBOX dosbox)
nodlog_require_tool(NODLOG_DOSBOX "dosbox")
# The relay's DOS side is assembled from its listing, and its unit checked as systemd reads it.
find_program(NODLOG_NASM nasm)
nodlog_require_tool(NODLOG_NASM "nasm")
find_program(NODLOG_SYSTEMD_ANALYZE systemd-analyze)
nodlog_require_tool(NODLOG_SYSTEMD_ANALYZE "systemd-analyze (package systemd)")
find_library(NODLOG_FAKETIME_LIBRARY NAMES libfaketime.so.1 faketime PATH_SUFFIXES faketime)
nodlog_require_tool(NODLOG_FAKETIME_LIBRARY "libfaketime (package libfaketime)")

file(GLOB_RECURSE NODLOG_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cc)
# Small programs that tests run as processes (e.g. under a terminal).
list(FILTER NODLOG_TEST_SOURCES EXCLUDE REGEX "/tests/programs/")
# In nodlog_test_board (the top CMakeLists.txt), shared with the fuzz targets.
list(FILTER NODLOG_TEST_SOURCES EXCLUDE REGEX "/tests/(fake_platform|who_board_fixture)\\.cc$")
add_executable(render_demo ${CMAKE_SOURCE_DIR}/tests/programs/render_demo.cc)
target_link_libraries(render_demo PRIVATE nodlog_lib)
add_executable(nodlog_tests ${NODLOG_TEST_SOURCES})
target_include_directories(nodlog_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(nodlog_tests PRIVATE nodlog_test_board nodlog_relay GTest::gtest GTest::gtest_main
                      GTest::gmock)
target_compile_definitions(nodlog_tests PRIVATE
  NODLOG_BINARY="$<TARGET_FILE:nodlog>"
  NODLOG_RENDER_DEMO="$<TARGET_FILE:render_demo>"
  NODLOG_RELAY_BINARY="$<TARGET_FILE:nodlog-relay>"
  NODLOG_MAKE_BOARD_BINARY="$<TARGET_FILE:make_board>"
  NODLOG_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  NODLOG_DOSBOX="${NODLOG_DOSBOX}"
  NODLOG_NASM="${NODLOG_NASM}"
  NODLOG_SYSTEMD_ANALYZE="${NODLOG_SYSTEMD_ANALYZE}"
  NODLOG_BUILD_DIR="${CMAKE_BINARY_DIR}"
  NODLOG_CMAKE_COMMAND="${CMAKE_COMMAND}"
  NODLOG_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
  NODLOG_LINTIAN="${NODLOG_LINTIAN}"
  NODLOG_DPKG_DEB="${NODLOG_DPKG_DEB}"
  NODLOG_TMUX="${NODLOG_TMUX}"
  NODLOG_CHROMIUM="${NODLOG_CHROMIUM}"
  NODLOG_FAKETIME_LIBRARY="${NODLOG_FAKETIME_LIBRARY}")
add_dependencies(nodlog_tests nodlog nodlog-relay make_board render_demo)
# The slowest tests (the package's lintian run, the load and kill runs, the longest end-to-end
# runs, DOSBox and GlusterFS) get a high COST, so that a parallel ctest starts them first
# instead of ending on them.
set(NODLOG_SLOW_TESTS
    "KestrelInstall.DebianPackagePassesLintian:LoadTest.*:KillTest.*:E2eTrapTest.LogOnWaitsOut*:E2eTrapTest.AWholeFileLockOnWhoDat*:E2eSpecialFilesTest.AWhoDatLock*:NetworkFileSystemTest.*:RelayDosboxTest.*")
gtest_discover_tests(nodlog_tests TEST_FILTER "${NODLOG_SLOW_TESTS}" DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300 COST 1000)
gtest_discover_tests(nodlog_tests TEST_FILTER "-${NODLOG_SLOW_TESTS}" DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300)
