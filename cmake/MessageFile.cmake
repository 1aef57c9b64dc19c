# The readable message text of Kestrel.dat: its reader and writer, and the package's default
# text built in (so that no program needs the source tree), as the library nodlog_messages.
set(NODLOG_MESSAGES_TXT ${CMAKE_SOURCE_DIR}/data/messages.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NODLOG_MESSAGES_TXT})
file(READ ${NODLOG_MESSAGES_TXT} NODLOG_MESSAGES_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," NODLOG_MESSAGES_BYTES
       "${NODLOG_MESSAGES_HEX}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/default_message_text.cc CONTENT
"// Made by the build from data/messages.txt.
#include \"messages/message_text.h\"

namespace nodlog {
namespace {
constexpr char kText[] = {${NODLOG_MESSAGES_BYTES} 0};
}  // namespace
std::string_view DefaultMessageText() { return {kText, sizeof kText - 1}; }
}  // namespace nodlog
" @ONLY)
add_library(nodlog_messages STATIC tools/messages/message_text.cc
            ${CMAKE_BINARY_DIR}/generated/default_message_text.cc)
target_include_directories(nodlog_messages PUBLIC tools)
target_link_libraries(nodlog_messages PUBLIC nodlog_lib)

# Builds Kestrel.dat from data/messages.txt into the build directory.
add_executable(make_message_file tools/make_message_file_main.cc)
target_link_libraries(make_message_file PRIVATE nodlog_messages)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/Kestrel.dat
  COMMAND make_message_file ${NODLOG_MESSAGES_TXT} ${CMAKE_BINARY_DIR}/Kestrel.dat
  DEPENDS make_message_file ${NODLOG_MESSAGES_TXT}
  COMMENT "Building Kestrel.dat")
add_custom_target(message_file ALL DEPENDS ${CMAKE_BINARY_DIR}/Kestrel.dat)
