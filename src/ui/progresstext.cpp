/*
 * ClockText formats seconds as h:mm:ss. RemainingText parses each remaining-bytes value and keeps
 * the first one as its baseline. It divides the bytes done by the elapsed time and appends the
 * rate and the time left through the catalogue format. The one-argument Update starts its timer on
 * its first call, together with the baseline.
 */
#include "ui/progresstext.h"

#include "disk/globaltypes.h"
#include "strings/formattext.h"
#include "ui/qttext.h"

namespace kvt::ui {

QString ClockText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3725 seconds gives "1:02:05"; hours are not wrapped at 24.
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RemainingText::RemainingText(std::string rateFormat, std::string decimalSeparator)
    : rateFormat_(std::move(rateFormat)), decimalSeparator_(std::move(decimalSeparator)) {}

QString RemainingText::Update(const std::string& remaining) {
  if (!timer_.isValid()) timer_.start();
  return Update(remaining, timer_.elapsed());
}

QString RemainingText::Update(const std::string& remaining, int64_t elapsedMs) {
  bool ok = false;
  const int64_t bytes = Q(remaining).toLongLong(&ok);
  if (!ok || bytes < 0) return Q(remaining);
  if (first_ < 0) first_ = bytes;
  const int64_t done = first_ - bytes;
  // No progress yet, or no time elapsed, shows the plain value and avoids dividing by zero.
  if (done <= 0 || elapsedMs <= 0) return Q(remaining);
  const double perSecond = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
  // From 1000000 down to 600000 in 2000 ms: 400000 done, 200000 per second, 3 seconds left.
  const auto left = static_cast<int64_t>(static_cast<double>(bytes) / perSecond);
  const std::string rate = FormatText(
      rateFormat_, S(Q(SizeText(static_cast<int64_t>(perSecond), decimalSeparator_)).trimmed()),
      S(ClockText(left)));
  return Q(remaining) + QStringLiteral("   ") + Q(rate);
}

}  // namespace kvt::ui
