// Reading one block of a source device so that a bad sector costs only
// itself: the whole block first, then the sectors the whole read did not
// deliver one by one, each with up to `Retries()` attempts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "imaging/blockpipeline.h"
#include "imaging/runhost.h"
#include "platform/storage.h"

namespace kvt {

struct BlockReadResult {
  bool seekFailed = false;  // positioning for the whole read failed
  SysError seekError;
  int64_t badSectors = 0;  // 512-byte sectors left as zeros
  // The device went away during the reads (see DeviceGone): the block is
  // incomplete and nothing after it can be read.
  bool sourceGone = false;
  SysError goneError;
};

// Reads buffer.size() bytes (a multiple of 512) starting at 512-byte sector
// `firstSector` of `source` into `buffer`, which the caller has zero-filled.
// Sectors that cannot be read after all attempts stay zero, and
// `onBadSector` is called once for each, with its sector number; a device
// that goes away ends the reads at once (sourceGone). The host's
// events are pumped after positioning, after the read and around every
// attempt of the fallback.
[[nodiscard]] BlockReadResult ReadBlockWithFallback(
    IHandle& source, int64_t firstSector, std::span<uint8_t> buffer, IRunHost& host,
    const std::function<void(int64_t sector)>& onBadSector);

// The part of ReadBlockWithFallback after the whole read: `got` bytes of
// the block arrived (a negative count counts as none). Keeps the whole
// sectors among them, zeroes the rest and reads those sectors one by one.
// Returns the sectors left as zeros and whether the device went away.
BlockReadResult FinishShortRead(IHandle& source, int64_t firstSector, std::span<uint8_t> buffer,
                                int64_t got, IRunHost& host,
                                const std::function<void(int64_t sector)>& onBadSector);

// The reader stage of a pipeline over the sectors [first, end) of a
// source: blocks by the sizing rule, each zero-filled, positioned and read
// whole. A failed positioning or a device gone fails the block (Fault.sys
// holds the reason, SourceGone tells which); any other short read hands it
// to the caller, who finishes it with
// FinishShortRead and then resumes the pipeline.
class SourceBlockReader {
 public:
  SourceBlockReader(IHandle& source, int64_t first, int64_t end)
      : source_(source), next_(first), end_(end), remaining_((end - first) * 512) {}

  bool operator()(PipelineBlock& block);

 private:
  IHandle& source_;
  int64_t next_;
  int64_t end_;
  int64_t remaining_;
};

}  // namespace kvt
