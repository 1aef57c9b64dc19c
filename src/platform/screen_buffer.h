#ifndef NODLOG_PLATFORM_SCREEN_BUFFER_H_
#define NODLOG_PLATFORM_SCREEN_BUFFER_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// One character cell of the text screen: a code page 437 byte and a PC attribute
// (background x 16 + foreground, blink in bit 7).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The 80x25 colour text screen as plain data, with the console operations of the
// program: colour, clear, locate, print. Rows and columns count from 1.
class ScreenBuffer {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenBuffer();

  // Foreground 0-15, 16-31 blinking; background 0-7. Values outside are taken modulo.
  static uint8_t MakeAttribute(int fg, int bg);

  // Rows and columns outside the screen are held to its edge.
  Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // The 80 cells of a row (held to the screen), column 1 first, for code that writes whole
  // runs of a row; a run must end within the row.
  Cell* Row(int row) { return &cells_[Index(row, 1)]; }
  const Cell* Row(int row) const { return &cells_[Index(row, 1)]; }

  // Console colour for Clear and Print.
  void SetColor(int fg, int bg);
  uint8_t Attribute() const { return attr_; }

  // Every cell blank in the current attribute; cursor to 1,1.
  void Clear();
  void Locate(int row, int col);
  int CursorRow() const { return row_; }
  // 1 to 80; 81 while a wrap is pending after column 80 was written.
  int CursorCol() const { return col_; }

  // Writes the bytes at the cursor in the current attribute. Every byte is a glyph (control
  // bytes included). Past column 80 the text wraps to the next row; a wrap or line end on
  // row 25 scrolls the whole screen up one row. With line_end the cursor goes to column 1
  // of the next row afterwards.
  void Print(std::string_view text, bool line_end);

  // Moves rows top+1..bottom of the rectangle up one row and blanks its bottom row with
  // attribute `fill_attr`.
  void ScrollUp(int top, int left, int bottom, int right, uint8_t fill_attr);

  // The 80 bytes of a row.
  std::string RowText(int row) const;
  // The 80 attributes of a row.
  std::string RowAttributes(int row) const;

  bool operator==(const ScreenBuffer&) const = default;

 private:
  static size_t Index(int row, int col) {
    row = std::clamp(row, 1, kRows);
    col = std::clamp(col, 1, kCols);
    return static_cast<size_t>(row - 1) * kCols + static_cast<size_t>(col - 1);
  }
  void NextLine();

  std::array<Cell, size_t{kRows} * kCols> cells_;
  uint8_t attr_ = 0x07;
  int row_ = 1;
  int col_ = 1;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_SCREEN_BUFFER_H_
