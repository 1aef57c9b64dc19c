#ifndef NODLOG_TESTS_TMUX_CAPTURE_H_
#define NODLOG_TESTS_TMUX_CAPTURE_H_

#include <sstream>
#include <string>
#include <vector>

namespace nodlog::testing {

// One cell of a terminal pane: its glyph (UTF-8) and the PC colours its SGR state stands for.
struct CapturedCell {
  std::string glyph;
  int fg = -1;  // 0-15; -1: the terminal's default
  int bg = -1;  // 0-7; -1: the terminal's default
  bool blink = false;
  // The PC attribute byte (blink in bit 7), or -1 while either colour is the default.
  int Attribute() const { return fg < 0 || bg < 0 ? -1 : (blink ? 0x80 : 0) | bg << 4 | fg; }
};
using CapturedRow = std::vector<CapturedCell>;

// Reads `tmux capture-pane -p -e` output into rows of cells, one row per line. SGR codes are
// read back into PC colours (ANSI red 1 = PC 4, bright 90-97 = PC 8-15, blink 5); other
// control sequences are passed over.
inline std::vector<CapturedRow> ParseTmuxCapture(const std::string& capture) {
  static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<CapturedRow> rows(1);
  int fg = -1, bg = -1;
  bool blink = false;
  for (size_t i = 0; i < capture.size();) {
    const auto c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      const size_t end = capture.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      const std::string params = capture.substr(i + 2, end - i - 2);
      if (capture[end] == 'm') {
        std::stringstream ss(params.empty() ? "0" : params);
        for (std::string part; std::getline(ss, part, ';');) {
          const int n = part.empty() ? 0 : std::stoi(part);
          if (n == 0) {
            fg = bg = -1;
            blink = false;
          } else if (n >= 30 && n <= 37) {
            fg = kPcOfAnsi[n - 30];
          } else if (n >= 90 && n <= 97) {
            fg = 8 + kPcOfAnsi[n - 90];
          } else if (n >= 40 && n <= 47) {
            bg = kPcOfAnsi[n - 40];
          } else if (n == 5) {
            blink = true;
          } else if (n == 25) {
            blink = false;
          } else if (n == 39) {
            fg = -1;
          } else if (n == 49) {
            bg = -1;
          }
        }
      }
      i = end + 1;
      continue;
    }
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    rows.back().push_back({capture.substr(i, len), fg, bg, blink});
    i += len;
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The glyphs of a row, as text.
inline std::string RowText(const CapturedRow& row) {
  std::string s;
  for (const CapturedCell& c : row) s += c.glyph;
  return s;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_TMUX_CAPTURE_H_
