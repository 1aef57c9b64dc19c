/*
 * Brings an ANSI terminal up to date by comparing the screen with a copy of what was last sent.
 * Render updates that copy while it builds its output, so the copy holds true only if the caller
 * writes out every returned string, in order. A size change drops the copy's validity, which
 * forces a full repaint. ScreenDump uses none of this state and covers the whole screen whatever
 * the terminal's size.
 */
#include "platform/screen_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace nodlog {
namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Recurses on the higher digits first, so 97 gives '9' then '7'. `n` must not be negative.
void AppendNumber(std::string& out, int n) {
  if (n >= 10) {
    AppendNumber(out, n / 10);
  }
  out.push_back(static_cast<char>('0' + n % 10));
}

void AppendCup(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, col);
  out.push_back('H');
}

// The leading 0 clears a blink left by the previous attribute. For example, 0x9E gives foreground
// 14 (90 + 3), background 1 (40 + 4) and blink: "0;93;44;5".
void AppendSgr(std::string& out, uint8_t attr) {
  out += "\x1b[0;";
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  AppendNumber(out, (fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
  out.push_back(';');
  AppendNumber(out, 40 + kAnsiOfPc[bg]);
  if (attr & 0x80) {
    out += ";5";
  }
  out.push_back('m');
}

}  // namespace

std::string ScreenRenderer::Sgr(uint8_t attr) {
  std::string out;
  AppendSgr(out, attr);
  return out;
}

void ScreenRenderer::SetSize(int rows, int cols) {
  rows = rows > 0 ? std::min(rows, ScreenBuffer::kRows) : ScreenBuffer::kRows;
  cols = cols > 0 ? std::min(cols, ScreenBuffer::kCols) : ScreenBuffer::kCols;
  if (rows != rows_ || cols != cols_) {
    rows_ = rows;
    cols_ = cols;
    shown_valid_ = false;
  }
}

std::string ScreenRenderer::Render(const ScreenBuffer& screen) {
  std::string out;
  if (shown_ == nullptr) {
    shown_ = std::make_unique<ShownScreen>();
    shown_valid_ = false;
  }
  const bool full = !shown_valid_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
  }
  // Where the terminal's cursor is (0 = not known) and the attribute it writes with.
  int at_row = 0;
  int at_col = 0;
  // -1 equals no attribute byte, so the first cell written always sets its colours.
  int attr = -1;
  for (int row = 1; row <= rows_; ++row) {
    const Cell* cells = screen.Row(row);
    ShownCell* shown_row = &(*shown_)[static_cast<size_t>(row - 1) * ScreenBuffer::kCols];
    for (int col = 1; col <= cols_; ++col) {
      const Cell& cell = cells[col - 1];
      ShownCell& shown = shown_row[col - 1];
      if (!full && cell.ch == shown.ch && cell.attr == shown.attr) {
        continue;
      }
      // A run of adjacent changed cells needs one move; a skipped cell leaves at_col behind and
      // forces another.
      if (row != at_row || col != at_col) {
        AppendCup(out, row, col);
      }
      if (cell.attr != attr) {
        AppendSgr(out, cell.attr);
        attr = cell.attr;
      }
      out += Cp437ToUtf8(cell.ch);
      shown = ShownCell{cell.ch, cell.attr};
      at_row = row;
      // After the terminal's last column it holds a pending wrap: its position is not known.
      at_col = col < cols_ ? col + 1 : 0;
    }
  }
  shown_valid_ = true;
  const int cursor_row = std::min(screen.CursorRow(), rows_);
  const int cursor_col = std::min(screen.CursorCol(), cols_);
  // Writing cells moves the terminal's cursor, so any output needs this final move even when the
  // screen's cursor stayed put.
  if (!out.empty() || cursor_row != cursor_row_ || cursor_col != cursor_col_) {
    AppendCup(out, cursor_row, cursor_col);
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
  }
  return out;
}

std::string ScreenDump(const ScreenBuffer& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    out += Cp437StringToUtf8(screen.RowText(row));
    out.push_back('\n');
  }
  out.push_back('\n');
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    // Unsigned, so that an attribute with bit 7 set cannot give a negative index into kHex.
    for (unsigned char a : screen.RowAttributes(row)) {
      out.push_back(kHex[a >> 4]);
      out.push_back(kHex[a & 0x0F]);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace nodlog
