#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "relay/spool_names.h"

namespace nodlog::relay {
namespace {

TEST(RelaySpoolNamesTest, NamesAreReadBackOnlyWhenTheyHoldANodeAKindAndASlot) {
  struct Case {
    const char* name;
    bool valid;
    long node;
    int slot;
    SpoolKind kind;
    bool bad_event;  // logged as an event name gone wrong
  };
  const std::vector<Case> cases = {
      {"N3.E0", true, 3, 0, SpoolKind::kEvent, false},
      {"n3.e9", false, 0, 0, SpoolKind::kEvent, true},  // upper case only, but logged
      {"N3.e9", false, 0, 0, SpoolKind::kEvent, true},
      {"n3.E9", false, 0, 0, SpoolKind::kEvent, true},
      {"N3.S2", true, 3, 2, SpoolKind::kStatus, false},
      {"N3.X2", true, 3, 2, SpoolKind::kStatusWriting, false},
      {"N3.r2", false, 0, 0, SpoolKind::kEvent, false},
      {"N9999999.R5", true, 9999999, 5, SpoolKind::kRunning, false},
      {"N12.A1", true, 12, 1, SpoolKind::kAnswered, false},
      {"N12.F1", true, 12, 1, SpoolKind::kFailed, false},
      {"N12.T1", true, 12, 1, SpoolKind::kWriting, false},
      {"N12.W1", true, 12, 1, SpoolKind::kAnswerWriting, false},
      {"N10000000.E0", false, 0, 0, SpoolKind::kEvent, true},  // more than 8 characters
      {"N03.E0", false, 0, 0, SpoolKind::kEvent, true},
      {"N0.E0", false, 0, 0, SpoolKind::kEvent, true},
      {"X3.E0", false, 0, 0, SpoolKind::kEvent, true},
      {"N.E0", false, 0, 0, SpoolKind::kEvent, true},
      {"N3A.E0", false, 0, 0, SpoolKind::kEvent, true},
      {"N3.EX", false, 0, 0, SpoolKind::kEvent, false},
      {"N3.E10", false, 0, 0, SpoolKind::kEvent, false},
      {"N3.Q0", false, 0, 0, SpoolKind::kEvent, false},
      {"N3", false, 0, 0, SpoolKind::kEvent, false},
      {"README.TXT", false, 0, 0, SpoolKind::kEvent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto name = ParseSpoolName(c.name);
    ASSERT_EQ(name.has_value(), c.valid);
    EXPECT_EQ(LooksLikeBadEventName(c.name), c.bad_event);
    if (!name) continue;
    EXPECT_EQ(name->node, c.node);
    EXPECT_EQ(name->slot, c.slot);
    EXPECT_EQ(name->kind, c.kind);
  }
  EXPECT_EQ(FormatSpoolName(3, 0, SpoolKind::kEvent), "N3.E0");
  EXPECT_EQ(FormatSpoolName(1234567, 9, SpoolKind::kFailed), "N1234567.F9");
}

TEST(RelaySpoolNamesTest, AnEventTextNamesItsOwnNodeAndAnAction) {
  struct Case {
    const char* text;
    long node;
    std::optional<std::string> argument;
  };
  const std::vector<Case> cases = {
      {"3:ON\r\n", 3, "3:ON"},         {"3:off", 3, "3:OFF"},
      {" 3 : On \r\n\x1A", 3, "3:ON"},  // as a DOS ECHO and editor may leave it
      {"12:OFF\n", 12, "12:OFF"},      {"3:ON\r\n", 4, std::nullopt},  // another node's event
      {"3:UP", 3, std::nullopt},       {"3", 3, std::nullopt},
      {":ON", 3, std::nullopt},        {"", 3, std::nullopt},
      {"3:ON 4:OFF", 3, std::nullopt}, {"x3:ON", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseEventText(c.text, c.node), c.argument);
  }
}

}  // namespace
}  // namespace nodlog::relay
