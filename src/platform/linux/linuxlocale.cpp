/*
 * Formats numbers, dates and times through the C library's current locale and the local time zone.
 */
#include "platform/linux/linuxlocale.h"

#include <clocale>

namespace kvt::linuxp {
namespace {

// t in local time formatted with format; empty when it cannot be.
std::string Format(std::time_t t, const char* format) {
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[128];
  // strftime returns 0 when the text plus its terminator does not fit 128 bytes, which yields an
  // empty string.
  size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace

std::string LinuxLocale::DecimalSeparator() const {
  const std::lconv* conv = std::localeconv();
  // An unset or empty separator falls back to ".".
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0')
    return ".";
  return conv->decimal_point;
}

std::time_t LinuxLocale::Now() const { return std::time(nullptr); }

std::string LinuxLocale::ShortDate(std::time_t t) const { return Format(t, "%x"); }

std::string LinuxLocale::LongTime(std::time_t t) const { return Format(t, "%X"); }

}  // namespace kvt::linuxp
