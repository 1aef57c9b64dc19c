#ifndef NODLOG_TOOLS_KESTREL_BULLETIN_VIEW_H_
#define NODLOG_TOOLS_KESTREL_BULLETIN_VIEW_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_buffer.h"

namespace nodlog::kestrel {

// A bulletin as a caller's 80-column screen shows it, as one tall page: row after row of
// cells (code page 437 byte, PC attribute).
struct BulletinView {
  static constexpr int kCols = 80;
  using Row = std::array<Cell, kCols>;
  std::vector<Row> rows;
};

// Interprets the bulletin's text: CR LF (or a lone CR or LF) ends a line; "@Xbf" sets the
// colour (b the background hex digit, 8-F blinking; f the foreground); "@POS:nn@" moves to
// column nn (1 to 80), blanking in the current colour the cells it passes that nothing was
// written to; "@CLREOL@" blanks the rest of the row in the current colour; "@CLS@" clears
// the page and starts again at its top; "@PON@" shows nothing. Any other "@" stands as
// written. Text past column 80 wraps. Colours start as grey on black.
BulletinView RenderBulletin(std::string_view bytes);

// The page for a terminal: UTF-8 glyphs, each row ended by a line feed. With `color`, each
// cell carries its colours as the screen's own SGR codes (16 colours, blink) and every row
// ends with the colours reset.
std::string ViewToAnsi(const BulletinView& view, bool color);

// A standalone HTML page of the view: the rows in one <pre id="screen"> of spans, in a
// monospace font, with the 16 PC colours.
std::string ViewToHtml(const BulletinView& view, std::string_view title);

// The 16 PC colours as "#RRGGBB".
std::string_view PcColorHex(int color);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_BULLETIN_VIEW_H_
