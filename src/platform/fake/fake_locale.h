// A locale for tests: a settable decimal separator, a settable clock and
// fixed date and time texts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/locale.h"

namespace kvt::fake {

class FakeLocale final : public ILocale {
 public:
  std::string DecimalSeparator() const override { return Separator; }
  // Returns Clock, then advances it by ClockStep seconds.
  std::time_t Now() const override;
  // ShortDateText / LongTimeText when set; otherwise the moment in UTC as
  // "YYYY-MM-DD" and "HH:MM:SS".
  std::string ShortDate(std::time_t t) const override;
  std::string LongTime(std::time_t t) const override;

  std::string Separator = ".";
  mutable std::time_t Clock = 1700000000;  // 2023-11-14 22:13:20 UTC
  std::time_t ClockStep = 0;
  std::string ShortDateText;
  std::string LongTimeText;
};

}  // namespace kvt::fake
