#ifndef NODLOG_TOOLS_KESTREL_TEXT_TABLE_H_
#define NODLOG_TOOLS_KESTREL_TEXT_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog::kestrel {

// One column of a text table. Widths count glyphs of UTF-8 text (every glyph of code page
// 437 takes one column).
struct TableColumn {
  std::string heading;
  size_t width = 0;  // what it takes, blanks after it included (the last: its text alone)
  size_t gap = 2;    // of `width`, the blanks after the text
  // The text is cut to the width (in a pipe, but for the last column's) and on a narrow
  // terminal down to this many glyphs; 0: never cut, a longer text runs over.
  size_t narrowest = 0;
  int keep = 0;        // on a narrow terminal the lowest is left out first; 0: never
  bool right = false;  // the text aligned to the right of its width
};

// One row: a text for each column, in order; a row may hold fewer, the last of them then
// running on over the columns after it (a node's "free"). `after` follows the columns: the
// first of its forms that fits the line, else the last cut.
struct TableRow {
  std::vector<std::string> cells;
  std::vector<std::string> after;
};

// A table of columns for a terminal or a pipe: each line ended by LF, without trailing blanks.
// With `width` 0 (not a terminal), every column at its width. Otherwise the lines fit
// `width`: the columns that may be cut are narrowed first (the widest first, to their
// narrowest), then columns are left out, lowest `keep` first; a text cut short ends in "…".
std::string RenderTable(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows,
                        size_t width);

// `utf8` in lines of at most `width` glyphs (0: one line), broken at blanks, or inside a word
// longer than a line; each line after the first starts with `indent` blanks, which count.
std::vector<std::string> WrapText(std::string_view utf8, size_t width, size_t indent);

// The glyphs of UTF-8 text.
size_t Glyphs(std::string_view utf8);
// `utf8` cut to `width` glyphs, its last one then "…"; as it is when it fits.
std::string CutWithMark(std::string_view utf8, size_t width);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_TEXT_TABLE_H_
