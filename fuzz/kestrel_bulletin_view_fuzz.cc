// kestrel show: a bulletin as callers see it, on a terminal and as an HTML page. Without
// colours the page holds no control byte but the line feeds.
#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz_board.h"
#include "kestrel/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board(1);
  const std::string dos_path = nodlog::testing::WhoBoard::BulletinFile(1);
  board.Write(dos_path, nodlog::fuzz::AsText(data, size));
  const std::string path = board.who.board.Host(dos_path).string();

  std::ostringstream plain, colored, html, err;
  if (nodlog::kestrel::RunShow(path, dos_path, std::nullopt, false, plain, err) == 0) {
    for (unsigned char c : plain.str()) {
      nodlog::fuzz::Require(c == '\n' || (c >= 0x20 && c != 0x7F),
                            "a control byte reaches the terminal: " + std::to_string(c));
    }
  }
  nodlog::kestrel::RunShow(path, dos_path, std::nullopt, true, colored, err);
  nodlog::kestrel::RunShow(path, dos_path, (board.who.root / "page.html").string(), false, html,
                           err);
  return 0;
}
