#include "messages/message_text.h"

#include <gtest/gtest.h>

namespace nodlog {
namespace {

TEST(MessageRecordsTest, TextBecomesBlankPaddedRecordsFromOffsetSixtyNine) {
  std::map<int, std::string> messages;
  std::string error;
  ASSERT_TRUE(ParseMessageText("# comment\n\n1 First\r\n3  two blanks kept\n2\n", messages, error))
      << error;
  EXPECT_EQ(messages.at(1), "First");
  EXPECT_EQ(messages.at(2), "");
  EXPECT_EQ(messages.at(3), " two blanks kept");

  const std::string bytes = BuildMessageFile(messages);
  ASSERT_EQ(bytes.size(), 69u + 3 * 70u);
  EXPECT_EQ(bytes.substr(0, 69), std::string(69, ' '));
  EXPECT_EQ(bytes.substr(69, 70), "First" + std::string(65, ' '));
  EXPECT_EQ(bytes.substr(139, 70), std::string(70, ' '));
  EXPECT_EQ(bytes.substr(209, 16), " two blanks kept");
}

TEST(MessageRecordsTest, MalformedTextIsRefusedWithItsLine) {
  const struct {
    std::string text;
    const char* error_part;
  } cases[] = {
      {"1 ok\nx text\n", "line 2"},      {"0 zero\n", "line 1"},
      {"32768 too far\n", "1 to 32767"}, {"12text\n", "line 1"},
      {"5 a\n5 b\n", "given twice"},     {"7 " + std::string(71, 'x') + "\n", "longer than 70"},
  };
  for (const auto& c : cases) {
    std::map<int, std::string> messages;
    std::string error;
    EXPECT_FALSE(ParseMessageText(c.text, messages, error)) << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(MessageRecordsTest, TheHighestNumberStillFits) {
  std::map<int, std::string> messages;
  std::string error;
  ASSERT_TRUE(ParseMessageText("32767 last\n", messages, error)) << error;
  EXPECT_EQ(BuildMessageFile(messages).size(), 70u * 32768 - 1);
}

}  // namespace
}  // namespace nodlog
