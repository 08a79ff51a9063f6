// Family hints from the font names the window catalogue stores.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "strings/fonthint.h"

namespace kvt {
namespace {

TEST(FontFamilyHint, DropsTheVerticalMarkerAndBlanks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"@Arial Unicode MS", "Arial Unicode MS"},
      {"Courier", "Courier"},
      {" @ Tahoma ", "Tahoma"},
      {"", ""},
      {"@", ""},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(FontFamilyHint(name), family) << name;
}

}  // namespace
}  // namespace kvt
