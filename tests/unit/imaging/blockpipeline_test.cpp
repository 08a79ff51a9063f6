/*
 * Checks that BlockPipeline hands blocks back in number order through Next and Release. A reader
 * returning false, or a block marked ReadFailed, ends the sequence. A block with NeedsCaller set
 * stops reading until Resume is called. Also checks that ProgressReporter, driven by an injected
 * clock, shows the first report and then at most one per host interval.
 */
#include "imaging/blockpipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "imaging/progressreporter.h"
#include "support/recordinghost.h"

namespace kvt {
namespace {

// Blocks come back in order whatever the workers' speeds, and no more are
// in flight than the pipeline's depth.
TEST(BlockPipeline, DeliversInOrderWithinItsDepth) {
  // Runs with zero, one and three workers. Output is compared only when there are workers.
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    // inFlight counts blocks read but not yet released, and most records its peak, which must stay
    // within Depth().
    std::atomic<int> inFlight = 0;
    std::atomic<int> most = 0;
    BlockPipeline pipeline(
        workers,
        [&](PipelineBlock& b) {
          // Returning false at block 50 ends the sequence, so exactly blocks 0 to 49 come back.
          if (b.Number == 50) return false;
          b.Input.assign(1, static_cast<uint8_t>(b.Number));
          most = std::max(most.load(), ++inFlight);
          return true;
        },
        [](PipelineBlock& b, int) {
          // Later blocks finish first now and then.
          if (b.Number % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
          b.Output = b.Input;
        });
    int64_t expected = 0;
    while (PipelineBlock* b = pipeline.Next()) {
      EXPECT_EQ(b->Number, expected++);
      ASSERT_EQ(b->Input.size(), 1u);
      if (workers > 0) {
        EXPECT_EQ(b->Output, b->Input);
      }
      --inFlight;
      pipeline.Release(b);
    }
    EXPECT_EQ(expected, 50);
    EXPECT_LE(most.load(), pipeline.Depth());
  }
}

// A failed read is the last block; a block handed to the caller holds the
// reader until Resume.
TEST(BlockPipeline, AFailedReadEndsTheSequenceAndAHandedBlockHoldsTheReader) {
  std::atomic<int64_t> reads = 0;
  BlockPipeline pipeline(
      2,
      [&](PipelineBlock& b) {
        ++reads;
        b.NeedsCaller = b.Number == 1;
        b.ReadFailed = b.Number == 4;
        return true;
      },
      [](PipelineBlock&, int) {});
  PipelineBlock* b = pipeline.Next();
  pipeline.Release(b);
  b = pipeline.Next();
  ASSERT_TRUE(b->NeedsCaller);
  // While block 1 is held, a 20 ms pause gives the reader time to run. Reads must stay at 2, for
  // blocks 0 and 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(reads.load(), 2);  // nothing read while the caller holds block 1
  // Resume comes before Release and lets the reader go on.
  pipeline.Resume();
  pipeline.Release(b);
  int64_t last = -1;
  while ((b = pipeline.Next()) != nullptr) {
    last = b->Number;
    pipeline.Release(b);
  }
  EXPECT_EQ(last, 4);
  // Block 4 fails its read and is the last block: five reads in all, none after it.
  EXPECT_EQ(reads.load(), 5);
}

TEST(ProgressReporter, ShowsTheFirstReportThenAtMostOncePerInterval) {
  struct IntervalHost : test::RecordingHost {
    std::chrono::milliseconds ProgressInterval() const override {
      return std::chrono::milliseconds(250);
    }
  } host;
  host.minimised = true;
  std::chrono::steady_clock::time_point now{};
  // The clock is the lambda reading now, so each report's time is set exactly.
  ProgressReporter reporter(host, [&] { return now; });
  const int64_t elapsedMs[] = {0, 100, 249, 250, 400, 499, 500, 2000};
  std::vector<int64_t> shown;
  for (int64_t ms : elapsedMs) {
    now = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    // With a 250 ms interval, 0 shows first; 100 and 249 are skipped; 250 shows; 400 and 499 are
    // skipped; 500 and 2000 show. Captions truncate: 250 of 4000 gives "6 %" and 500 gives "12 %".
    if (reporter.Report({.Done = ms, .Total = 4000})) shown.push_back(ms);
  }
  EXPECT_EQ(shown, (std::vector<int64_t>{0, 250, 500, 2000}));
  ASSERT_EQ(host.reports.size(), 4u);
  EXPECT_EQ(host.reports[1].Done, 250);
  EXPECT_EQ(host.captions, (std::vector<std::string>{"0 %", "6 %", "12 %", "50 %"}));
}

}  // namespace
}  // namespace kvt
