# nodlog-relay: runs nodlog for nodes that can only share files (DOSBox), with its manual
# page, systemd unit and the DOS side (batch files and the wait program) for the package.
add_library(nodlog_relay STATIC ${CMAKE_SOURCE_DIR}/tools/relay/relay.cc
                                ${CMAKE_SOURCE_DIR}/tools/relay/relay_config.cc
                                ${CMAKE_SOURCE_DIR}/tools/relay/spool_names.cc)
target_include_directories(nodlog_relay PUBLIC ${CMAKE_SOURCE_DIR}/tools
                           PRIVATE ${TOMLPLUSPLUS_INCLUDE_DIR})
target_link_libraries(nodlog_relay PUBLIC nodlog_lib)
target_compile_definitions(nodlog_relay PRIVATE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

add_executable(nodlog-relay ${CMAKE_SOURCE_DIR}/tools/relay/relay_main.cc)
# kestrel's quiet view of the host: the home directory and Kestrel.opt looked for at start
# as nodlog looks for them.
target_link_libraries(nodlog-relay PRIVATE nodlog_relay kestrel_lib)
target_compile_definitions(nodlog-relay PRIVATE NODLOG_RELAY_VERSION="${PROJECT_VERSION}")
target_link_options(nodlog-relay PRIVATE -static-libstdc++ -static-libgcc)
set_target_properties(nodlog-relay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(relay_man_gz ${CMAKE_BINARY_DIR}/gz/nodlog-relay.1.gz)
add_custom_command(OUTPUT ${relay_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/nodlog-relay.1 > ${relay_man_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/man/nodlog-relay.1
  COMMENT "Compressing nodlog-relay.1")
add_custom_target(relay_docs ALL DEPENDS ${relay_man_gz})

install(TARGETS nodlog-relay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${relay_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/nodlog-relay.service
        DESTINATION lib/systemd/system)
# The example of /etc/nodlog/relay.toml, for the sysop to copy and fill in.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/relay.toml DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrel)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/dosbox/NLEVENT.BAT
              ${CMAKE_SOURCE_DIR}/packaging/dosbox/NLON.BAT
              ${CMAKE_SOURCE_DIR}/packaging/dosbox/NLOFF.BAT
              ${CMAKE_SOURCE_DIR}/packaging/dosbox/NLWAIT.COM
              ${CMAKE_SOURCE_DIR}/packaging/dosbox/NLWAIT.ASM
              ${CMAKE_SOURCE_DIR}/packaging/dosbox/dosbox-node.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrel/dosbox)
