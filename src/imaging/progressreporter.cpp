/*
 * Report shows a report or, inside the host's interval, holds it (a newer one replaces it); Flush
 * shows what is held, and Show empties the hold.
 */
#include "imaging/progressreporter.h"

#include <string>

#include "disk/globaltypes.h"

namespace kvt {

ProgressReporter::ProgressReporter(IRunHost& host, Clock clock)
    : host_(host), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

bool ProgressReporter::Report(const RunProgress& progress) {
  const auto now = clock_();
  if (shownOnce_ && now - lastShown_ < host_.ProgressInterval()) {
    held_ = progress;
    return false;
  }
  shownOnce_ = true;
  lastShown_ = now;
  Show(progress);
  return true;
}

void ProgressReporter::Flush() {
  if (!held_) return;
  // Copied first: Show resets held_ before it uses its argument, so passing *held_ would hand it a
  // destroyed value.
  const RunProgress last = *held_;
  lastShown_ = clock_();
  Show(last);
}

void ProgressReporter::Show(const RunProgress& progress) {
  held_.reset();
  host_.ShowProgress(progress);
  if (host_.IsMinimised())
    host_.SetCaption(std::to_string(Percent(progress.Done, progress.Total)) + " %");
}

}  // namespace kvt
