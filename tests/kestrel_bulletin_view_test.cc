// The bulletin as callers see it: the display codes on an 80-column page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrel/reading/cp437.h"
#include "kestrel/views/bulletin_view.h"

namespace nodlog::kestrel {
namespace {

// Each row as its 80 characters, and as its 80 attributes in hex pairs.
std::vector<std::string> Texts(const BulletinView& v) {
  std::vector<std::string> rows;
  for (const auto& row : v.rows) {
    std::string s;
    for (const Cell& c : row) s.push_back(static_cast<char>(c.ch));
    rows.push_back(s);
  }
  return rows;
}

std::string Attrs(const BulletinView::Row& row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", row[c - 1].attr);
    s += hex;
  }
  return s;
}

std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

TEST(RenderBulletin, DisplayCodesTakeNoColumns) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"@X1FAB@X0Cc\r\n", {Pad("ABc")}},
      {"ab@POS:10@x\r\n", {Pad("ab       x")}},
      {"abcdef@POS:3@X\r\n", {Pad("abXdef")}},  // back over what stands: it stays
      {"@X0F@CLS@@PON@\r\nnext\r\n", {Pad(""), Pad("next")}},
      {"old\r\nlines\r\n@CLS@new\r\n", {Pad("new")}},
      {"@USER@ @X0G @POS:0@ @POS:81@ @POS:7 @CLREOL @x0f\r\n",
       {Pad("@USER@ @X0G @POS:0@ @POS:81@ @POS:7 @CLREOL @x0f")}},
      {"a\nb\rc\r\n", {Pad("a"), Pad("b"), Pad("c")}},
      {std::string(80, '-') + "\r\nx\r\n", {std::string(80, '-'), Pad("x")}},  // no empty row
      {std::string(82, '=') + "\r\n", {std::string(80, '='), Pad("==")}},
      {"\x01\x1b\x7f\r\n", {Pad("\x01\x1b\x7f")}},  // control bytes are glyphs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Texts(RenderBulletin(c.text)), c.rows) << c.text;
  }
}

TEST(RenderBulletin, ColoursFollowTheCodes) {
  BulletinView v = RenderBulletin("ab@X1Fcd@CLREOL@\r\n@X8Ebl@X0F@POS:6@x\r\nplain\r\n");
  ASSERT_EQ(v.rows.size(), 3u);
  // Start grey on black; @X1F bright white on blue up to the end of the row (@CLREOL@).
  EXPECT_EQ(Attrs(v.rows[0], 1, 5), "07071F1F1F");
  EXPECT_EQ(Attrs(v.rows[0], 79, 80), "1F1F");
  // Background 8: blinking. The blanks that @POS passes take the colour then in force.
  EXPECT_EQ(Attrs(v.rows[1], 1, 7), "8E8E0F0F0F0F07");
  // A colour stays in force on the next line.
  EXPECT_EQ(Attrs(v.rows[2], 1, 1), "0F");
}

TEST(ViewOutput, AnsiAndHtmlCarryTheSameCells) {
  BulletinView v = RenderBulletin("@X0B\xB3@X1F<&>@X04\xC4\r\n");
  std::string ansi = ViewToAnsi(v, true);
  // Bright cyan on black, then bright white on blue, then red on black; reset at the end.
  EXPECT_NE(ansi.find("\x1b[0;96;40m\u2502\x1b[0;97;44m<&>\x1b[0;31;40m\u2500"), std::string::npos);
  EXPECT_EQ(ansi.substr(ansi.size() - 5), "\x1b[0m\n");
  EXPECT_EQ(ViewToAnsi(v, false), "\u2502<&>\u2500" + std::string(75, ' ') + "\n");
  std::string html = ViewToHtml(v, "Who1.BLT");
  EXPECT_NE(html.find("<span style=\"color:#55FFFF;background-color:#000000\">\u2502</span>"
                      "<span style=\"color:#FFFFFF;background-color:#0000AA\">&lt;&amp;&gt;"
                      "</span><span style=\"color:#AA0000;background-color:#000000\">\u2500"),
            std::string::npos)
      << html;
}

TEST(Cp437, TextFormRoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string back, error;
  ASSERT_TRUE(TextToCp437(Cp437ToText(all), back, error)) << error;
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp437ToText("\x82\xB3\xDA"), "\u00E9\u2502\u250C");
  EXPECT_FALSE(TextToCp437("\u2713", back, error));
  EXPECT_FALSE(TextToCp437("\xC3", back, error));  // cut UTF-8
}

}  // namespace
}  // namespace nodlog::kestrel
