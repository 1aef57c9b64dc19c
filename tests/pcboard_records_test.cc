// What PCBoard's files say, read by the pure readers from bytes laid out by hand.
#include "records/pcboard_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/strings.h"

namespace nodlog {
namespace {

using std::string_literals::operator""s;

// Hand-built byte strings and text lines go through three readers: one takes fields from fixed
// byte offsets, one picks values by line number, and one searches a log of equal-sized records
// backwards from its end. The readers open no file, so each case controls exactly where its input
// stops. Truncated input is expected to give padded or zero fields, while a log too short for its
// search gives no entry at all.
TEST(PcboardSysTest, FieldsAtTheirOffsetsAndAShortFileReadsBlanksAndZero) {
  std::string bytes(128, '#');
  bytes.replace(18, 5, "28800");
  // The low byte comes first: 0x52 at offset 23 and 0x81 at offset 24 make 0x8152, which is 33106.
  bytes.replace(23, 2, "\x52\x81"s);
  bytes.replace(56, 5, "07:45");
  bytes.replace(84, 25, "KIM LEE" + std::string(18, ' '));
  const PcboardSys sys = PcboardSys::Parse(bytes);
  EXPECT_EQ(sys.SysSpeed, "28800");
  EXPECT_EQ(sys.SysUserRecord, 0x8152);  // unsigned: above 32767 stays positive
  EXPECT_EQ(sys.SysTimeOn, "07:45");
  EXPECT_EQ(sys.SysName, "KIM LEE" + std::string(18, ' '));

  // Each length cuts a different field. At 20 only offsets 18 and 19 of the speed remain, so "28"
  // is padded to five characters; at 90 six of the name's 25 bytes are left.
  struct Case {
    size_t length;
    const char* speed;
    uint16_t record;
    const char* name;
  } cases[] = {
      {0, "     ", 0, ""},
      {20, "28   ", 0, ""},
      {24, "28800", 0x52, ""},  // half of the record number
      {90, "28800", 0x8152, "KIM LE"},
  };
  for (const auto& c : cases) {
    const PcboardSys cut = PcboardSys::Parse(std::string_view(bytes).substr(0, c.length));
    EXPECT_EQ(cut.SysSpeed, c.speed) << c.length;
    EXPECT_EQ(cut.SysUserRecord, c.record) << c.length;
    EXPECT_EQ(cut.SysName, FitField(c.name, 25)) << c.length;
    EXPECT_EQ(cut.SysTimeOn.size(), 5u) << c.length;
  }
}

TEST(PcboardDatTest, KeepsLinesTwentyNineThirtyAndNinetyOneTrimmed) {
  PcboardDat dat;
  for (int line = 1; line <= pcboard_dat::kLinesRead; ++line) {
    dat.TakeLine(line, " \tline " + std::to_string(line) + " ");
  }
  EXPECT_EQ(dat.UsersPath, "line 29");
  EXPECT_EQ(dat.CallerLogPath, "line 30");
  EXPECT_EQ(dat.CallerLogSuffix, "line 91");
  EXPECT_EQ(dat.CallerLog(), "line 30");  // a suffix without a value above 0
  dat.TakeLine(91, " 3 ");
  EXPECT_EQ(dat.CallerLog(), "line 303");
}

// Fitting the text before adding CR LF gives every record the same byte length, so an unfinished
// tail is recognisable as shorter than one.
std::string Record(const std::string& text) {
  std::string r = FitField(text, caller_log::kTextWidth);
  return r + "\r\n";
}

// The record before the last is tested for the name. On a match the minutes are sought from the
// record before that, back to a rule or record 1. With four records, record 3 matches and record 2
// gives " 15", its leading space kept. With two, a match at record 1 leaves nothing before it to
// read, hence no entry.
TEST(LogOffSearchTest, WhichRecordsAreReadAndWhatTheyGive) {
  const std::string rule = Record(std::string(62, '*'));
  const std::string minutes = Record("      Minutes Used: 15");
  const std::string named = Record("03-06-94 (14:50) JOHN DOE Off Normally");
  struct Case {
    const char* what;
    std::string log;
    std::string name;
    bool found;  // the log is long enough for the reads the run makes
    bool named;
    std::string time_off;
    std::optional<std::string> minutes;
  } cases[] = {
      {"as PCBoard writes it", rule + minutes + named + rule, "JOHN DOE", true, true, "14:50",
       " 15"},
      {"a partial record at the end is not counted", rule + minutes + named + rule + "03-06-94 (15",
       "JOHN DOE", true, true, "14:50", " 15"},
      {"another caller", rule + minutes + named + rule, "JANE ROE", true, false, "", {}},
      {"an empty name matches", rule + minutes + named + rule, "", true, true, "14:50", " 15"},
      {"one record", rule, "JOHN DOE", false, false, "", {}},
      {"empty", "", "JOHN DOE", false, false, "", {}},
      {"two records, named: the one before is record 0",
       named + rule,
       "JOHN DOE",
       false,
       false,
       "",
       {}},
      {"two records, not named", named + rule, "JANE ROE", true, false, "", {}},
      {"the minutes further back in the call",
       rule + minutes + Record("      Downloaded: A.ZIP") + Record("      GA") + named + rule,
       "JOHN DOE", true, true, "14:50", " 15"},
      {"the search ends at the call's rule",
       minutes + rule + Record("      GA") + named + rule,
       "JOHN DOE",
       true,
       true,
       "14:50",
       {}},
      {"and at the log's first record, which it reads", minutes + Record("      GA") + named + rule,
       "JOHN DOE", true, true, "14:50", " 15"},
      {"without failing when none is there",
       Record("      GA") + named + rule,
       "JOHN DOE",
       true,
       true,
       "14:50",
       {}},
  };
  for (const auto& c : cases) {
    const std::optional<LogOffEntry> entry = FindLogOff(c.log, c.name);
    ASSERT_EQ(entry.has_value(), c.found) << c.what;
    if (!entry) continue;
    EXPECT_EQ(entry->named, c.named) << c.what;
    // TimeOff has a meaning only for a matched caller, so it is left unchecked otherwise.
    if (c.named) {
      EXPECT_EQ(entry->TimeOff, c.time_off) << c.what;
    }
    EXPECT_EQ(entry->MinutesUsed, c.minutes) << c.what;
  }
}

}  // namespace
}  // namespace nodlog
