# The kestrel tests run in nodlog_tests; they need the library and the built command.
target_link_libraries(nodlog_tests PRIVATE kestrel_lib)
target_compile_definitions(nodlog_tests PRIVATE KESTREL_BINARY="$<TARGET_FILE:kestrel>")
add_dependencies(nodlog_tests kestrel message_file)
# The pages' screenshots from headless Chromium are read back as PNG.
find_package(PNG REQUIRED)
target_link_libraries(nodlog_tests PRIVATE PNG::PNG)
