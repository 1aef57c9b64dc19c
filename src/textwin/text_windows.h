#ifndef NODLOG_TEXTWIN_TEXT_WINDOWS_H_
#define NODLOG_TEXTWIN_TEXT_WINDOWS_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace nodlog {

// What OpenTextWindow takes. Rows and columns are the interior's, on the 80x25 screen.
struct WindowSpec {
  int handle = 1;  // 1 to 10
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int text_fg = 0;
  int text_bg = 7;
  int border_fg = 4;
  int border_bg = 7;
  int title_fg = 15;
  int movable = 0;
  int closable = 0;
  int sizable = 0;
  int modal = -1;
  int border_style = 1;  // 1: single line
  std::string title;     // up to 15 characters
};

// The stacked text windows drawn on the platform's screen. The window opened last and not
// yet closed is current; cursor, colour, print and rule operations act on it (and do
// nothing while no window is current). The screen's own cursor follows the current
// window's cursor; the console colour is never changed. The interior is filled in the
// border colours, and text is printed in the window's text colours.
class TextWindows {
 public:
  explicit TextWindows(Platform& platform);

  // All handles free, none current; the screen is left as it is.
  void ResetWindowTables();

  // Saves the screen beneath (shadow included), draws the border and the interior in the
  // border colours, the title centred on the top border between blanks, and a shadow of
  // attribute 8 one row down and two columns right. The window becomes current with its
  // cursor at (1, 1). Nothing happens unless top >= 3, left >= 2, bottom <= 24 and
  // right <= 79; a handle in use is closed first.
  void OpenTextWindow(const WindowSpec& layout);

  // Modes: -1 print what fits and leave the cursor after the text; 1 the same and end the
  // line; 3 word-wrapped at blanks (a word longer than a line is cut), ending the line;
  // 4 centred on the cursor's row whatever its column, starting at screen column
  // left - 1 + floor(width / 2 + 0.9) - length / 2 rounded half to even (never left of
  // the interior; a text as wide as the interior or wider starts at its left column and is
  // cut), ending the line. Ending the line on the last interior row or on either border
  // line scrolls the interior up one line (the new line blank in the border colours) and
  // leaves the cursor on the last row. Other modes do nothing.
  void PrintInWindow(int mode, std::string_view text);

  // SetWindowCursor(row, col), SetWindowColors(fg, bg), PrintInWindow(mode, text).
  void PrintAt(int row, int col, int fg, int bg, int mode, std::string_view text);

  // Interior row and column from 1; row 0 is the top border line, height + 1 the bottom one.
  // Values outside are held to those rows and to columns 1 to width.
  void SetWindowCursor(int row, int col);
  void SetWindowColors(int fg, int bg);
  // The rule across the interior row: a tee, a line, a tee, in the border colours. A row
  // outside the interior draws nothing.
  void DrawWindowRule(int row);
  // Restores the screen under the window and its shadow; the window below becomes current.
  // Handle 0 closes all.
  void CloseTextWindow(int handle);

  // Buttons true while down; row and column 0 without a mouse.
  MouseState ReadMouse();
  void HideMousePointer();

  // The current window's handle, 0 when none.
  int Current() const;

 private:
  // A rectangle of screen cells as it was before a window covered it.
  struct SavedArea {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    std::vector<Cell> cells;  // row by row
  };
  struct Window {
    WindowSpec layout;
    SavedArea saved;  // rows top-1..bottom+2, columns left-1..right+3, clipped
    int cursor_row = 1;
    int cursor_col = 1;
    int fg = 0;
    int bg = 7;
    int Height() const { return layout.bottom - layout.top + 1; }
    int Width() const { return layout.right - layout.left + 1; }
  };

  Window* CurrentWindow();
  // Writes the bytes on the cursor's row from interior column `col`, in the text colours,
  // cut at the right edge of the interior; returns how many were written.
  int PutText(Window& w, int col, std::string_view text);
  // The cursor to column 1 of the next row; past the last interior row, or from a border
  // line, the interior scrolls up one line and the cursor stays on the last row.
  void EndLine(Window& w);
  void WordWrap(Window& w, std::string_view text);
  void ShowCursor(const Window& w);
  void Restore(const Window& w);

  Platform& platform_;
  std::array<bool, 11> open_{};
  std::array<Window, 11> windows_{};
  std::vector<int> stack_;  // handles, current last
};

}  // namespace nodlog

#endif  // NODLOG_TEXTWIN_TEXT_WINDOWS_H_
