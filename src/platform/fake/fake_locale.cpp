/*
 * Backs the fake locale: Now hands out the mutable Clock and then steps it, and the date and time
 * texts fall back to UTC formatting only when no fixed text is set.
 */
#include "platform/fake/fake_locale.h"

namespace kvt::fake {

namespace {

std::string FormatUtc(std::time_t t, const char* format) {
  std::tm parts{};
  char text[64] = {};
  if (gmtime_r(&t, &parts) == nullptr) return {};
  // If gmtime_r fails or the text does not fit, the result is empty, since strftime then returns
  // 0.
  return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

}  // namespace

std::time_t FakeLocale::Now() const {
  const std::time_t now = Clock;
  Clock += ClockStep;
  return now;
}

std::string FakeLocale::ShortDate(std::time_t t) const {
  return ShortDateText.empty() ? FormatUtc(t, "%Y-%m-%d") : ShortDateText;
}

std::string FakeLocale::LongTime(std::time_t t) const {
  return LongTimeText.empty() ? FormatUtc(t, "%H:%M:%S") : LongTimeText;
}

}  // namespace kvt::fake
