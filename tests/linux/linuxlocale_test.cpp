// Dates, times and the decimal separator as the user's locale writes them.
#include "platform/linux/linuxlocale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace kvt::linuxp {
namespace {

// "d" stands for any digit, every other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  // The lengths must match first, so each "d" stands for exactly one digit: "12/31/99" fits
  // "dd/dd/dd" but "1/31/99" does not.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// Switches the process-wide locale for one scope and always puts back "C", even when setlocale
// failed, so a later case does not inherit de_DE.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~LocaleGuard() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Only the shapes are compared, since the digits depend on the time zone; the next-day comparison
// shows that ShortDate really follows t.
TEST(LinuxLocale, FormatsByTheActiveLocale) {
  struct Case {
    const char* locale;
    const char* separator;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"C", ".", "dd/dd/dd", "dd:dd:dd"},
      {"de_DE.UTF-8", ",", "dd.dd.dddd", "dd:dd:dd"},
  };
  const std::time_t t = 1700000000;  // 2023-11-14, mid-day in most time zones
  for (const Case& c : cases) {
    LocaleGuard guard(c.locale);
    ASSERT_TRUE(guard.ok()) << c.locale << " is not installed (scripts/install-deps.sh makes it)";
    LinuxLocale locale;
    EXPECT_EQ(locale.DecimalSeparator(), c.separator) << c.locale;
    EXPECT_TRUE(HasShape(locale.ShortDate(t), c.date)) << c.locale << ": " << locale.ShortDate(t);
    EXPECT_TRUE(HasShape(locale.LongTime(t), c.time)) << c.locale << ": " << locale.LongTime(t);
    EXPECT_NE(locale.ShortDate(t), locale.ShortDate(t + 86400));
  }
  // Holds on any clock set after the fixed instant t.
  EXPECT_GT(LinuxLocale().Now(), t);
}

}  // namespace
}  // namespace kvt::linuxp
