// Reading one block of a source device so that a bad sector costs only
// itself: the whole block first, then the sectors the whole read did not
// deliver one by one, each with up to `Retries()` attempts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "imaging/runhost.h"
#include "platform/storage.h"

namespace kvt {

struct BlockReadResult {
  bool seekFailed = false;  // positioning for the whole read failed
  SysError seekError;
  int64_t badSectors = 0;   // 512-byte sectors left as zeros
};

// Reads buffer.size() bytes (a multiple of 512) starting at 512-byte sector
// `firstSector` of `source` into `buffer`, which the caller has zero-filled.
// Sectors that cannot be read after all attempts stay zero, and
// `onBadSector` is called once for each, with its sector number. The host's
// events are pumped after positioning, after the read and around every
// attempt of the fallback.
[[nodiscard]] BlockReadResult ReadBlockWithFallback(
    IHandle& source, int64_t firstSector, std::span<uint8_t> buffer, IRunHost& host,
    const std::function<void(int64_t sector)>& onBadSector);

}  // namespace kvt
