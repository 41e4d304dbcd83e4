// The one parser every front end reads whole numbers with: what it takes
// and what it refuses, at the edges of a range and of the type.

#include "link/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orna {
namespace {

TEST(WholeNumber, TakesOnlyDigitsWithinTheRange) {
  struct Case {
    const char* text;
    std::optional<int> expected;  // within kFirstUnit..kLastUnit
  };
  const Case cases[] = {
      {"1", 1},
      {"247", 247},
      {"0", std::nullopt},
      {"248", std::nullopt},
      {"007", 7},
      {"", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5x", std::nullopt},
      {"0x10", std::nullopt},
      {"-1", std::nullopt},
      {"1.0", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(ParseWholeNumber(c.text, kFirstUnit, kLastUnit), c.expected);
  }
}

TEST(WholeNumber, RangeDefaultsToTheTypeAndFailureLeavesTheFieldAlone) {
  EXPECT_EQ(ParseWholeNumber<int>("-42"), -42);
  EXPECT_EQ(ParseWholeNumber<std::uint8_t>("255"), 255);
  EXPECT_EQ(ParseWholeNumber<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(ParseWholeNumber<long long>("1000000000000"), 1000000000000LL);

  int field = 9;
  EXPECT_FALSE(ParseWholeNumber("12", 1, 10, field));
  EXPECT_EQ(field, 9);
  EXPECT_TRUE(ParseWholeNumber("10", 1, 10, field));
  EXPECT_EQ(field, 10);
}

}  // namespace
}  // namespace orna
