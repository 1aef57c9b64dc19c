// make_message_file TEXT OUT: turns the readable message text into Kestrel.dat.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "messages/message_text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_message_file MESSAGES.TXT KESTREL.DAT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::map<int, std::string> messages;
  std::string error;
  if (!nodlog::ParseMessageText(text.str(), messages, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << nodlog::BuildMessageFile(messages);
  if (!out.flush()) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
