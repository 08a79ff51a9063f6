// Writing one block to a target device so that a failed write is found at
// once and costs only the sectors that cannot be written: the whole block
// through to the medium first, then, when that fails, each of the device's
// sectors on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/storage.h"

namespace kvt {

// A 512-byte sector that could not be written, and the system's reason.
struct SectorWriteFailure {
  int64_t Sector = 0;  // on the device
  SysError Reason;
};

// Writes `block` (a multiple of 512 bytes) at 512-byte sector
// `firstSector` of `device`, through to the medium. When the whole write
// fails, writes the block again one device sector (UncachedUnit) at a
// time, unless the device went away (DeviceGone). Returns the 512-byte
// sectors that could not be written, in
// ascending order; empty when the block is on the medium. Makes no host
// calls and keeps no state, so a worker thread may call it while no other
// thread uses `device`.
[[nodiscard]] std::vector<SectorWriteFailure> WriteBlockThrough(IHandle& device,
                                                                int64_t firstSector,
                                                                std::span<const uint8_t> block);

}  // namespace kvt
