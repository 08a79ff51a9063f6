// Numbers, dates and times in the user's locale.
#pragma once

#include <ctime>
#include <string>

namespace kvt {

class ILocale {
 public:
  virtual ~ILocale() = default;
  // The decimal separator of numbers ("." or "," and so on).
  virtual std::string DecimalSeparator() const = 0;
  // The current time.
  virtual std::time_t Now() const = 0;
  // The short date and the long time of a moment (strftime %x and %X).
  virtual std::string ShortDate(std::time_t t) const = 0;
  virtual std::string LongTime(std::time_t t) const = 0;
};

}  // namespace kvt
