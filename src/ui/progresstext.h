// The bytes-remaining value of the run dialogs with the throughput and the
// time left beside it, measured from the first value of the run.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <string>

namespace kvt::ui {

// "h:mm:ss" for a number of seconds (negative counts as 0).
QString ClockText(int64_t seconds);

class RemainingText {
 public:
  // `rateFormat` has two %s: the size text per second and the time left.
  RemainingText(std::string rateFormat, std::string decimalSeparator);

  // The run's remaining byte count as it reports it (plain decimal), with
  // the rate and time left once bytes have gone by; the text as given when
  // it is not a number.
  QString Update(const std::string& remaining);
  // The same at `elapsedMs` since the first value, for tests.
  QString Update(const std::string& remaining, int64_t elapsedMs);
  const std::string& DecimalSeparator() const { return decimalSeparator_; }

 private:
  std::string rateFormat_;
  std::string decimalSeparator_;
  QElapsedTimer timer_;
  int64_t first_ = -1;
};

}  // namespace kvt::ui
