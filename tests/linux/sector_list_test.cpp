// The sector-list syntax of the bad-sector fixture.
#include <gtest/gtest.h>

#include <cstdint>

#include "sector_list.h"

namespace kvt::fixture {
namespace {

// Every input must parse and render in canonical form: sorted, repeats and neighbouring sectors
// merged into ranges, blanks and newlines dropped, so "5-10,7-12,1" becomes "1,5-12" and "3-3"
// prints as "3".
TEST(SectorList, ParsesAndNormalises) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"", ""},
      {" \n", ""},
      {"130", "130"},
      {"130,131,4097-4100", "130-131,4097-4100"},
      {"4097-4100, 130 ,131\n", "130-131,4097-4100"},
      {"5-10,7-12,1", "1,5-12"},
      {"3-3", "3"},
  };
  for (const auto& c : cases) {
    auto list = SectorList::Parse(c.text);
    ASSERT_TRUE(list) << '"' << c.text << '"';
    EXPECT_EQ(list->Text(), c.canonical) << '"' << c.text << '"';
  }
}

// Empty items, negative or reversed ranges, a sign, an inner blank or a number beyond int64 must
// each make Parse return an empty result.
TEST(SectorList, RefusesMalformedLists) {
  for (const char* text :
       {"abc", "1,", ",1", "1,,2", "-1", "7-2", "1-", "1 2", "+3", "99999999999999999999"}) {
    EXPECT_FALSE(SectorList::Parse(text)) << '"' << text << '"';
  }
}

// FirstIn(first, count) gives the lowest listed sector in first..first+count-1, or -1: {11, 10}
// reaches 20, {11, 9} stops at 19, and a count of INT64_MAX must still find 10.
TEST(SectorList, FindsTheFirstListedSectorInARange) {
  const auto list = SectorList::Parse("10,20-29");
  ASSERT_TRUE(list);
  const struct {
    int64_t first;
    int64_t count;
    int64_t expected;
  } cases[] = {
      {0, 10, -1}, {0, 11, 10},   {10, 1, 10},   {11, 9, -1}, {11, 10, 20},
      {25, 1, 25}, {29, 100, 29}, {30, 100, -1}, {0, 0, -1},  {0, INT64_MAX, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list->FirstIn(c.first, c.count), c.expected) << c.first << "+" << c.count;
  }
}

}  // namespace
}  // namespace kvt::fixture
