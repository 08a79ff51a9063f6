// The one throttle between a run and its host's progress display: a run
// reports after every block, the host hears of it at most once per its
// ProgressInterval().
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "imaging/runhost.h"

namespace kvt {

class ProgressReporter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // clock: the time source (steady_clock::now when empty).
  explicit ProgressReporter(IRunHost& host, Clock clock = {});

  // Shows progress, and the caption "NN %" while the window is minimised,
  // when the first report or at least the interval since the last shown
  // one. True when it was shown.
  bool Report(const RunProgress& progress);
  // Shows the last report the interval held back, if any, so a run that
  // ends between two intervals leaves its final figures on screen.
  void Flush();

 private:
  void Show(const RunProgress& progress);

  IRunHost& host_;
  Clock clock_;
  bool shownOnce_ = false;
  std::chrono::steady_clock::time_point lastShown_{};
  std::optional<RunProgress> held_;
};

}  // namespace kvt
