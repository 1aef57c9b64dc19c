#include "kestrel/views/text_table.h"

#include <algorithm>
#include <numeric>

namespace nodlog::kestrel {
namespace {

constexpr std::string_view kCutMark = "\u2026";

// The byte offset of glyph `n` of `utf8` (its size when it holds fewer).
size_t GlyphOffset(std::string_view utf8, size_t n) {
  size_t at = 0;
  for (size_t glyphs = 0; at < utf8.size() && glyphs < n; ++glyphs) {
    do {
      ++at;
    } while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80);
  }
  return at;
}

std::string Padded(std::string text, size_t width, bool right) {
  const size_t glyphs = Glyphs(text);
  if (glyphs >= width) return text;
  const std::string blanks(width - glyphs, ' ');
  return right ? blanks + text : text + blanks;
}

// The width of each column on a line of `limit` glyphs (0: no limit); 0 for a column left out.
std::vector<size_t> Widths(const std::vector<TableColumn>& columns, size_t limit) {
  std::vector<size_t> widths(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) widths[i] = columns[i].width;
  const auto total = [&widths] { return std::accumulate(widths.begin(), widths.end(), size_t{0}); };
  if (limit == 0) return widths;
  // Columns left out, lowest keep first, until the narrowest the rest can be fits.
  std::vector<size_t> order(columns.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&columns](size_t a, size_t b) { return columns[a].keep < columns[b].keep; });
  const auto narrowest = [&] {
    size_t sum = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (widths[i] == 0) continue;
      sum += columns[i].narrowest == 0
                 ? columns[i].width
                 : std::min(columns[i].width, columns[i].narrowest + columns[i].gap);
    }
    return sum;
  };
  for (size_t i : order) {
    if (narrowest() <= limit) break;
    if (columns[i].keep != 0) widths[i] = 0;
  }
  // Then the widest of the columns that may be cut gives a glyph, until the line fits.
  while (total() > limit) {
    size_t widest = columns.size();
    for (size_t i = 0; i < columns.size(); ++i) {
      const TableColumn& c = columns[i];
      if (widths[i] == 0 || c.narrowest == 0 || widths[i] <= c.narrowest + c.gap) continue;
      if (widest == columns.size() || widths[i] > widths[widest]) widest = i;
    }
    if (widest == columns.size()) break;
    --widths[widest];
  }
  return widths;
}

}  // namespace

size_t Glyphs(std::string_view utf8) {
  size_t glyphs = 0;
  for (unsigned char c : utf8) glyphs += (c & 0xC0) != 0x80;
  return glyphs;
}

std::string CutWithMark(std::string_view utf8, size_t width) {
  if (Glyphs(utf8) <= width) return std::string(utf8);
  if (width == 0) return "";
  return std::string(utf8.substr(0, GlyphOffset(utf8, width - 1))) + std::string(kCutMark);
}

std::vector<std::string> WrapText(std::string_view utf8, size_t width, size_t indent) {
  std::vector<std::string> lines;
  std::string_view rest = utf8;
  // The blanks that start the next line.
  const auto pad = [&lines, width, indent] {
    return lines.empty() || width == 0 ? size_t{0} : std::min(indent, width - 1);
  };
  while (width != 0 && Glyphs(rest) > width - pad()) {
    const size_t end = GlyphOffset(rest, width - pad());
    // The last blank that leaves a line of the room or less; else the word is broken.
    size_t cut = rest.substr(0, end + 1).find_last_of(' ');
    if (cut == std::string_view::npos || cut == 0) cut = end;
    std::string_view line = rest.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.push_back(std::string(pad(), ' ') + std::string(line));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  if (!rest.empty() || lines.empty()) lines.push_back(std::string(pad(), ' ') + std::string(rest));
  return lines;
}

std::string RenderTable(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows,
                        size_t width) {
  // Room is kept for the shortest form of every row's `after`, beyond what the room of the
  // last column leaves after its text.
  size_t kept = 0;
  for (const TableRow& r : rows) {
    if (r.after.empty()) continue;
    size_t needed = Glyphs(r.after.back());
    if (r.cells.size() == columns.size() && !columns.empty()) {
      const size_t room = columns.back().width - columns.back().gap;
      needed = std::max(needed + Glyphs(r.cells.back()), room) - room;
    }
    kept = std::max(kept, needed);
  }
  const std::vector<size_t> widths =
      Widths(columns, width == 0 ? 0 : std::max<size_t>(width - std::min(width - 1, kept), 1));
  std::string out;
  const auto line = [&](const std::vector<std::string>& cells,
                        const std::vector<std::string>& after) {
    std::string text;
    for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
      if (widths[i] == 0) continue;
      const TableColumn& c = columns[i];
      if (i + 1 == cells.size() && cells.size() < columns.size()) {
        text += cells[i];  // runs on over the columns after it
        break;
      }
      const size_t room = widths[i] > c.gap ? widths[i] - c.gap : 0;
      // Only a column that may be cut is; in a pipe never the last, which nothing follows.
      const bool cut = c.narrowest != 0 && (width != 0 || i + 1 < columns.size());
      text += Padded(cut ? CutWithMark(cells[i], room) : cells[i], room, c.right) +
              std::string(c.gap, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!after.empty()) {
      size_t form = 0;
      while (width != 0 && form + 1 < after.size() && Glyphs(text + after[form]) > width) ++form;
      text += after[form];
    }
    if (width != 0) text = CutWithMark(text, width);
    out += text + "\n";
  };
  std::vector<std::string> headings(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) headings[i] = columns[i].heading;
  line(headings, {});
  for (const TableRow& r : rows) line(r.cells, r.after);
  return out;
}

}  // namespace nodlog::kestrel
