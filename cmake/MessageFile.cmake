# Builds Kestrel.dat from data/messages.txt into the build directory.
add_executable(make_message_file tools/make_message_file_main.cc)
target_link_libraries(make_message_file PRIVATE nodlog_lib)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Kestrel.dat
  COMMAND make_message_file ${CMAKE_SOURCE_DIR}/data/messages.txt ${CMAKE_BINARY_DIR}/Kestrel.dat
  DEPENDS make_message_file ${CMAKE_SOURCE_DIR}/data/messages.txt
  COMMENT "Building Kestrel.dat")
add_custom_target(message_file ALL DEPENDS ${CMAKE_BINARY_DIR}/Kestrel.dat)
