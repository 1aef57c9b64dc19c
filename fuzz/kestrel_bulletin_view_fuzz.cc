// kestrel show: a bulletin as callers see it, on a terminal and as an HTML page. Without
// colours the page holds no control byte but the line feeds.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "fuzz_board.h"
#include "kestrel/commands/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nodlog::fuzz::FuzzBoard board(1);
  const std::string dos_path = nodlog::testing::WhoBoard::BulletinFile(1);
  board.Write(dos_path, nodlog::fuzz::AsText(data, size));
  const std::string path = board.who.board.Host(dos_path).string();

  using nodlog::kestrel::Invocation;
  using nodlog::kestrel::ShowOptions;
  // The bulletin by its host path, in each of the three forms.
  const auto show = [&path](std::ostream& out, std::ostream& err, const char* color,
                            std::optional<std::string> html_path) {
    Invocation inv{out, err, {}, 0, "kestrel show", {}};
    const ShowOptions options{path,  std::nullopt, std::move(html_path),
                              color, std::nullopt, std::nullopt};
    return nodlog::kestrel::RunCommand([&options](Invocation& i) { RunShow(options, i); }, inv);
  };
  std::ostringstream plain, colored, html, err;
  if (show(plain, err, "never", std::nullopt) == 0) {
    for (unsigned char c : plain.str()) {
      nodlog::fuzz::Require(c == '\n' || (c >= 0x20 && c != 0x7F),
                            "a control byte reaches the terminal: " + std::to_string(c));
    }
  }
  show(colored, err, "always", std::nullopt);
  show(html, err, "never", (board.who.root / "page.html").string());
  return 0;
}
