// Dates, times and the decimal separator in the C locale, which is what a
// program has before it calls setlocale.
#include "platform/linux/linuxlocale.h"

#include <gtest/gtest.h>

#include <regex>

namespace kvt::linuxp {
namespace {

TEST(LinuxLocale, CLocaleFormats) {
  LinuxLocale locale;
  EXPECT_EQ(locale.DecimalSeparator(), ".");
  std::time_t t = 1700000000;  // 2023-11-14, mid-day in most time zones
  EXPECT_TRUE(std::regex_match(locale.ShortDate(t), std::regex(R"(\d\d/\d\d/\d\d)")))
      << locale.ShortDate(t);
  EXPECT_TRUE(std::regex_match(locale.LongTime(t), std::regex(R"(\d\d:\d\d:\d\d)")))
      << locale.LongTime(t);
  EXPECT_NE(locale.ShortDate(t), locale.ShortDate(t + 86400));
  EXPECT_GT(locale.Now(), t);
}

}  // namespace
}  // namespace kvt::linuxp
