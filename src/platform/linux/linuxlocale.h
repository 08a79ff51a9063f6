// Numbers, dates and times in the locale the program selected with
// setlocale(LC_ALL, ""); the library itself never changes the locale.
#pragma once

#include "platform/locale.h"

namespace kvt::linuxp {

class LinuxLocale : public ILocale {
 public:
  std::string DecimalSeparator() const override;
  std::time_t Now() const override;
  std::string ShortDate(std::time_t t) const override;
  std::string LongTime(std::time_t t) const override;
};

}  // namespace kvt::linuxp
