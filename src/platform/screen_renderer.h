#ifndef NODLOG_PLATFORM_SCREEN_RENDERER_H_
#define NODLOG_PLATFORM_SCREEN_RENDERER_H_

#include <array>
#include <memory>
#include <string>

#include "platform/screen_buffer.h"

namespace nodlog {

// Turns the text screen into the bytes that show it on an ANSI terminal: cursor moves (CUP),
// colours and blink (SGR), and each cell's CP437 byte as its UTF-8 glyph, so that no byte of
// text ever reaches the terminal as a control character. It remembers what it has shown and
// writes only the cells that changed since, with an SGR only where a cell's attribute
// differs from the one last written. The first rendering clears the terminal and shows every
// cell. A terminal smaller than the screen shows the rows and columns that fit, from the
// top left: nothing is wrapped and nothing scrolls.
class ScreenRenderer {
 public:
  // The bytes that bring the terminal from what was shown last to `screen`, ending with the
  // cursor at the screen's cursor (column 80 while a wrap is pending), kept within the
  // terminal. Empty when nothing changed.
  std::string Render(const ScreenBuffer& screen);

  // The terminal's size; the screen's own size when it is larger or not known (0). A
  // change repaints everything at the next rendering.
  void SetSize(int rows, int cols);
  // The rows of the screen that the terminal shows.
  int Rows() const { return rows_; }

  // Forgets what the terminal shows: the next rendering repaints everything.
  void Invalidate() { shown_valid_ = false; }

  // The SGR sequence of a PC attribute: reset, foreground (30-37 or bright 90-97),
  // background (40-47), blink (5) for bit 7.
  static std::string Sgr(uint8_t attr);

 private:
  // A cell as last written to the terminal. Without default values, so that the array starts
  // as zero bytes at no cost per cell; it is read only while shown_valid_.
  struct ShownCell {
    uint8_t ch;
    uint8_t attr;
  };
  using ShownScreen = std::array<ShownCell, size_t{ScreenBuffer::kRows} * ScreenBuffer::kCols>;
  // What the terminal shows, made at the first rendering: a run without a terminal never
  // needs its 4,000 bytes.
  std::unique_ptr<ShownScreen> shown_;
  bool shown_valid_ = false;
  int rows_ = ScreenBuffer::kRows;  // the part of the screen the terminal shows
  int cols_ = ScreenBuffer::kCols;
  int cursor_row_ = 0;  // where the last rendering left the cursor
  int cursor_col_ = 0;
};

// The final screen as the screen-dump file holds it: 25 lines of 80 UTF-8 glyphs, an empty
// line, then 25 lines of 160 upper-case hexadecimal digits (each cell's attribute byte),
// every line ended by "\n".
std::string ScreenDump(const ScreenBuffer& screen);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_SCREEN_RENDERER_H_
