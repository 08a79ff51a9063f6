#include "imaging/blockwrite.h"

#include <algorithm>

#include "disk/globaltypes.h"

namespace kvt {
namespace {

// Adds every 512-byte sector of [first, first + count) to `failed`.
void AddFailed(std::vector<SectorWriteFailure>& failed, int64_t first, int64_t count,
               const SysError& reason) {
  for (int64_t s = first; s < first + count; ++s) failed.push_back({s, reason});
}

}  // namespace

std::vector<SectorWriteFailure> WriteBlockThrough(IHandle& device, int64_t firstSector,
                                                  std::span<const uint8_t> block) {
  std::vector<SectorWriteFailure> failed;
  const int64_t sectors = static_cast<int64_t>(block.size()) / SectorSize;
  if (sectors == 0) return failed;
  const int64_t length = sectors * SectorSize;
  if (device.WriteUncached(firstSector * SectorSize, block.data(), length) == length) {
    return failed;
  }
  // The pieces the block covers on the device's own sector grid; a block
  // that lies within one device sector, or on a device that went away, has
  // nothing smaller to try.
  const int64_t perUnit = std::max<int64_t>(device.UncachedUnit(), SectorSize) / SectorSize;
  const int64_t end = firstSector + sectors;
  if (firstSector / perUnit == (end - 1) / perUnit || DeviceGone(device.LastError())) {
    AddFailed(failed, firstSector, sectors, device.LastError());
    return failed;
  }
  for (int64_t at = firstSector; at < end;) {
    const int64_t next = std::min(end, (at / perUnit + 1) * perUnit);
    const int64_t bytes = (next - at) * SectorSize;
    const uint8_t* data = block.data() + (at - firstSector) * SectorSize;
    if (device.WriteUncached(at * SectorSize, data, bytes) != bytes) {
      AddFailed(failed, at, next - at, device.LastError());
    }
    at = next;
  }
  return failed;
}

}  // namespace kvt
