# The sysop's companion command `kestrel`, installation and packaging.
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h REQUIRED)
# kestrel serve's HTTP server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)

# Every floor's folder of tools/kestrel (see ARCHITECTURE.md).
file(GLOB KESTREL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/kestrel/*/*.cc)
list(FILTER KESTREL_SOURCES EXCLUDE REGEX "_main\\.cc$")
add_library(kestrel_lib STATIC ${KESTREL_SOURCES})
target_include_directories(kestrel_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools
                           PRIVATE ${TOMLPLUSPLUS_INCLUDE_DIR})
# toml++ from its headers alone, reporting errors as values.
target_compile_definitions(kestrel_lib PRIVATE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)
# The board builder writes the sample board of `kestrel sample`.
target_link_libraries(kestrel_lib PUBLIC nodlog_lib nodlog_messages nodlog_board
                      nlohmann_json::nlohmann_json CLI11::CLI11 PkgConfig::MICROHTTPD)

add_executable(kestrel tools/kestrel/commands/kestrel_main.cc)
target_link_libraries(kestrel PRIVATE kestrel_lib)
target_compile_definitions(kestrel PRIVATE KESTREL_VERSION="${PROJECT_VERSION}")
target_link_options(kestrel PRIVATE -static-libstdc++ -static-libgcc)
set_target_properties(kestrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Installation: both commands, their manual pages, and the default message file (with its
# readable text) for a sysop to copy into a home directory.
include(GNUInstallDirs)
install(TARGETS nodlog kestrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Manual pages and the changelog go compressed, as Debian has them (gzip -n: no time stamp,
# so that a rebuild gives the same bytes).
set(KESTREL_GZIPPED)
foreach(source man/nodlog.1 man/kestrel.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(gz ${CMAKE_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}")
  list(APPEND KESTREL_GZIPPED ${gz})
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${KESTREL_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/gz/nodlog.1.gz ${CMAKE_BINARY_DIR}/gz/kestrel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrelkit)
install(FILES ${CMAKE_BINARY_DIR}/Kestrel.dat ${CMAKE_SOURCE_DIR}/data/messages.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrel)
# kestrel serve as a sandboxed service.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kestrel-serve.service DESTINATION lib/systemd/system)
# The bash completion, written from kestrel's own command table so that it offers every
# command and option there is.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kestrel.bash-completion
  COMMAND kestrel --bash-completion > ${CMAKE_BINARY_DIR}/kestrel.bash-completion
  DEPENDS kestrel
  COMMENT "Writing the bash completion of kestrel")
add_custom_target(kestrel_completion ALL DEPENDS ${CMAKE_BINARY_DIR}/kestrel.bash-completion)
install(FILES ${CMAKE_BINARY_DIR}/kestrel.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kestrel)

# A Debian package: cpack -G DEB in the build directory.
set(CPACK_PACKAGE_NAME "kestrelkit")
set(CPACK_PACKAGE_VENDOR "KestrelKit")
# Packagers set their own address.
set(KESTRELKIT_MAINTAINER "nodlog developers <nodlog@users.noreply.github.com>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KESTRELKIT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Who-called logger for multi-node PCBoard systems, with its set-up companion")
set(CPACK_PACKAGE_DESCRIPTION
    "nodlog keeps the list of who called each node of a PCBoard bulletin-board\n\
system; kestrel writes, checks and shows its package files and bulletins.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# MIT (Debian's name for it: Expat), as LICENSE and packaging/copyright say.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
include(CPack)
