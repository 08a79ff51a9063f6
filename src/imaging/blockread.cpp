#include "imaging/blockread.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/kvttypes.h"

namespace kvt {
namespace {

// Notes in `result` when the source's last failure means the device went
// away; true then.
bool NoteGone(const IHandle& source, BlockReadResult& result) {
  if (!DeviceGone(source.LastError())) return false;
  result.sourceGone = true;
  result.goneError = source.LastError();
  return true;
}

// Reads the uncached units covering sectors [from, to) of the block one at a
// time, with retries; copies what each delivers into the buffer.
void ReadSectorsOneByOne(IHandle& source, int64_t firstSector, int64_t from, int64_t to,
                         std::span<uint8_t> buffer, IRunHost& host,
                         const std::function<void(int64_t)>& onBadSector, BlockReadResult& result) {
  const int64_t unit = std::max<int64_t>(source.UncachedUnit(), SectorSize);
  const int64_t sectorsPerUnit = unit / SectorSize;
  std::vector<uint8_t> scratch(static_cast<size_t>(unit));
  const int attempts = std::max(1, host.Retries());
  int64_t sector = from;
  while (sector < to) {
    // The unit holding this sector, on the device's own sector grid.
    const int64_t absolute = firstSector + sector;
    const int64_t unitStart = absolute - absolute % sectorsPerUnit;
    const int64_t unitEnd = unitStart + sectorsPerUnit;
    bool read = false;
    for (int attempt = 0; attempt < attempts && !read; ++attempt) {
      host.PumpEvents();
      read = source.ReadUncached(unitStart * SectorSize, scratch.data(), unit) == unit;
      host.PumpEvents();
      if (!read && NoteGone(source, result)) return;
    }
    const int64_t stop = std::min(to, unitEnd - firstSector);
    for (; sector < stop; ++sector) {
      if (read) {
        std::memcpy(buffer.data() + sector * SectorSize,
                    scratch.data() + (firstSector + sector - unitStart) * SectorSize, SectorSize);
      } else {
        ++result.badSectors;
        onBadSector(firstSector + sector);
      }
    }
    host.PumpEvents();
  }
}

}  // namespace

BlockReadResult ReadBlockWithFallback(IHandle& source, int64_t firstSector,
                                      std::span<uint8_t> buffer, IRunHost& host,
                                      const std::function<void(int64_t sector)>& onBadSector) {
  BlockReadResult result;
  const int64_t length = static_cast<int64_t>(buffer.size());
  if (!source.Seek(firstSector * SectorSize)) {
    result.seekFailed = true;
    result.seekError = source.LastError();
    return result;
  }
  host.PumpEvents();
  const int64_t got = source.Read(buffer.data(), length);
  host.PumpEvents();
  if (got >= length) return result;
  if (NoteGone(source, result)) return result;
  return FinishShortRead(source, firstSector, buffer, got, host, onBadSector);
}

BlockReadResult FinishShortRead(IHandle& source, int64_t firstSector, std::span<uint8_t> buffer,
                                int64_t got, IRunHost& host,
                                const std::function<void(int64_t sector)>& onBadSector) {
  BlockReadResult result;
  const int64_t length = static_cast<int64_t>(buffer.size());
  // Whole sectors the read delivered are kept; a partial sector and the
  // rest are read again one by one. The tail beyond a short read is zeroed
  // first so nothing a failed read left behind reaches the image.
  const int64_t goodSectors = std::max<int64_t>(got, 0) / SectorSize;
  std::fill(buffer.begin() + goodSectors * SectorSize, buffer.end(), uint8_t{0});
  ReadSectorsOneByOne(source, firstSector, goodSectors, length / SectorSize, buffer, host,
                      onBadSector, result);
  return result;
}

bool SourceBlockReader::operator()(PipelineBlock& block) {
  if (next_ >= end_ || remaining_ <= 0) return false;
  block.Bytes = NextBlockLength(remaining_);
  remaining_ -= block.Bytes;
  block.Sector = next_;
  next_ += block.Bytes / SectorSize;
  // Zero-filled before every read, so an unreadable sector stays zeros.
  block.Input.assign(static_cast<size_t>(block.Bytes), 0);
  if (!source_.Seek(block.Sector * SectorSize)) {
    block.ReadFailed = true;
    block.Fault.sys = source_.LastError();
    return true;
  }
  block.Got = source_.Read(block.Input.data(), block.Bytes);
  if (block.Got < block.Bytes && DeviceGone(source_.LastError())) {
    block.ReadFailed = true;
    block.SourceGone = true;
    block.Fault.sys = source_.LastError();
    return true;
  }
  block.NeedsCaller = block.Got < block.Bytes;
  return true;
}

}  // namespace kvt
