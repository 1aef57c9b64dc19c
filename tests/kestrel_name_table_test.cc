// The table of callers' names that kestrel stats counts by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrel/reading/name_table.h"

namespace nodlog::kestrel {
namespace {

// Names of every length up to a log line's, and names that differ from one another in one
// byte only, at each place: short ones, ones of eight bytes and ones whose last word overlaps
// the word before. Enough of them that the table grows more than once.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (size_t size = 0; size <= 62; ++size) {
    const std::string base(size, 'N');
    names.push_back(base);
    for (size_t at = 0; at < size; ++at) {
      std::string other = base;
      other[at] = 'M';
      names.push_back(other);
      if (at + 1 == size) names.push_back(base.substr(0, at) + '\xB0');  // a high byte
    }
  }
  return names;
}

TEST(NameTable, NumbersEachNameOnceInTheOrderMet) {
  const std::vector<std::string> names = Names();
  ASSERT_GT(names.size(), 2048u);
  NameTable table;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(table.Number(names[i]), i) << names[i];
  }
  EXPECT_EQ(table.Size(), names.size());
  // Met again, after the table has grown: the same numbers, and each name's own bytes.
  for (size_t i = names.size(); i-- > 0;) {
    EXPECT_EQ(table.Number(names[i]), i) << names[i];
    EXPECT_EQ(table.Name(static_cast<uint32_t>(i)), names[i]);
  }
  EXPECT_EQ(table.Size(), names.size());
}

}  // namespace
}  // namespace nodlog::kestrel
