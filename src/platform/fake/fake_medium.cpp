/*
 * Implements the in-memory media: a file keeps its bytes in one growing vector, while a disk
 * splits every transfer into 512-byte sector pieces held in a map only once written. The fault
 * helpers turn the shared FaultScript's sector numbers into the byte offset where a transfer first
 * meets a fault, so a caller can move bytes up to that point and then fail. Disk queries answer
 * from members the test sets, each with its own failure switch. A plain file answers as a whole
 * drive built by WholeDriveGeometry.
 */
#include "platform/fake/fake_medium.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvt::fake {

namespace {
constexpr int64_t kSector = 512;
}

DISK_GEOMETRY WholeDriveGeometry(int64_t sizeBytes) {
  DISK_GEOMETRY g{};
  // Cylinders are whole units of 255*63*512 = 8,225,280 bytes, truncated: a 10,000,000-byte medium
  // gets 1, and anything smaller gets 0.
  g.Cylinders = sizeBytes / (255 * 63 * kSector);
  g.MediaType = FixedMedia;
  g.TracksPerCylinder = 255;
  g.SectorsPerTrack = 63;
  g.BytesPerSector = 512;
  return g;
}

bool FakeMedium::QueryPartitionInfo(PARTITION_INFORMATION& out) const {
  // Resetting first leaves every field but PartitionLength value-initialized.
  out = PARTITION_INFORMATION{};
  out.PartitionLength = Size();
  return true;
}

bool FakeMedium::QueryGeometry(DISK_GEOMETRY& out) const {
  out = WholeDriveGeometry(Size());
  return true;
}

// False tells the caller a plain medium has no layout; out is left untouched.
bool FakeMedium::QueryLayout(REDED_LAYOUT_INFORMATION& /*out*/) const { return false; }

namespace {

// Byte offset of the first of `sectors` touching [offset, offset + n), or -1.
int64_t FirstListedByte(const std::set<int64_t>& sectors, int64_t offset, int64_t n) {
  if (n <= 0) return -1;
  // lower_bound finds the first listed sector at or after the one holding offset, and it counts
  // only if it is not past the sector holding the last byte; e.g. sectors {3}, offset 1000, n
  // 1000: last sector 1999/512 = 3, so the result is max(1000, 1536) = 1536.
  auto it = sectors.lower_bound(offset / kSector);
  if (it == sectors.end() || *it > (offset + n - 1) / kSector) return -1;
  // When the listed sector is the one holding offset, offset itself is returned rather than the
  // sector start.
  return std::max(offset, *it * kSector);
}

}  // namespace

int64_t FakeMedium::FirstBadByte(int64_t offset, int64_t n) const {
  return FirstListedByte(script_->BadSectors, offset, n);
}

int64_t FakeMedium::VanishByte(int64_t offset, int64_t n) const {
  const int64_t sector = script_->VanishAtSector;
  // The transfer reaches the sector only if its end passes the sector's first byte: with sector 4
  // (byte 2048), offset 1024 and n 1024 end at 2048 and give -1, while n 1025 gives 2048.
  if (sector < 0 || n <= 0 || offset + n <= sector * 512) return -1;
  return std::max(offset, sector * 512);
}

int64_t FakeMedium::FirstUnwritableByte(int64_t offset, int64_t n) const {
  const int64_t listed = FirstListedByte(script_->BadWriteSectors, offset, n);
  const int64_t single = script_->FailWriteSector;
  // The single sector goes through the same helper as a one-element set, so it follows the same
  // touching rule.
  const int64_t other = single >= 0 ? FirstListedByte({single}, offset, n) : -1;
  // With one side -1, max picks the other, or -1 when both are; with both found, the earlier byte
  // wins.
  if (listed < 0 || other < 0) return std::max(listed, other);
  return std::min(listed, other);
}

void FakeFile::ReadBytes(int64_t offset, uint8_t* out, int64_t n) const {
  if (n > 0) std::memcpy(out, Bytes.data() + offset, static_cast<size_t>(n));
}

void FakeFile::WriteBytes(int64_t offset, const uint8_t* in, int64_t n) {
  if (n <= 0) return;
  // Resize zero-fills any gap, so a write at offset 100 into a 10-byte file leaves bytes 10..99
  // zero.
  if (offset + n > Size()) Bytes.resize(static_cast<size_t>(offset + n));
  std::memcpy(Bytes.data() + offset, in, static_cast<size_t>(n));
}

int64_t FakeFile::WriteLimit() const {
  const int64_t limit = Faults().SizeLimit;
  // A negative SizeLimit means no limit, reported as the largest int64_t.
  return limit >= 0 ? limit : std::numeric_limits<int64_t>::max();
}

// Each disk gets its own fresh FaultScript, and a negative size is clamped to 0.
FakeDisk::FakeDisk(int64_t sizeBytes)
    : FakeMedium(std::make_shared<FaultScript>()), size_(std::max<int64_t>(0, sizeBytes)) {
  // The partition record and geometry start out as a whole drive; tests may overwrite them
  // afterwards.
  PartitionInfo.PartitionLength = size_;
  Geometry = WholeDriveGeometry(size_);
}

void FakeDisk::ReadBytes(int64_t offset, uint8_t* out, int64_t n) const {
  while (n > 0) {
    // Each pass covers the part of the request inside one sector: offset 1000, n 100 takes 24
    // bytes from sector 1 at 488, then 76 from sector 2 at 0.
    const int64_t sector = offset / kSector;
    const int64_t within = offset % kSector;
    const int64_t chunk = std::min(n, kSector - within);
    auto it = sectors_.find(sector);
    // A sector never written reads as zeros and is not added to the map.
    if (it == sectors_.end()) {
      std::memset(out, 0, static_cast<size_t>(chunk));
    } else {
      std::memcpy(out, it->second.data() + within, static_cast<size_t>(chunk));
    }
    out += chunk;
    offset += chunk;
    n -= chunk;
  }
}

void FakeDisk::WriteBytes(int64_t offset, const uint8_t* in, int64_t n) {
  while (n > 0) {
    const int64_t sector = offset / kSector;
    const int64_t within = offset % kSector;
    const int64_t chunk = std::min(n, kSector - within);
    auto [it, added] = sectors_.try_emplace(sector);
    // A new sector is zeroed first, so the bytes a partial write leaves out read as zero.
    if (added) it->second.fill(0);
    std::memcpy(it->second.data() + within, in, static_cast<size_t>(chunk));
    in += chunk;
    offset += chunk;
    n -= chunk;
  }
}

bool FakeDisk::QueryPartitionInfo(PARTITION_INFORMATION& out) const {
  if (FailPartitionInfo) return false;
  out = PartitionInfo;
  return true;
}

bool FakeDisk::QueryGeometry(DISK_GEOMETRY& out) const {
  if (FailGeometry) return false;
  out = Geometry;
  return true;
}

bool FakeDisk::QueryLayout(REDED_LAYOUT_INFORMATION& out) const {
  // The count is checked before the copy into out.PartitionEntry, so an over-long list fails the
  // query and writes nothing to out.
  if (FailLayout || Entries.size() > static_cast<size_t>(MaxLayoutEntries)) return false;
  out.PartitionCount = static_cast<uint32_t>(Entries.size());
  out.Signature = Signature;
  std::copy(Entries.begin(), Entries.end(), out.PartitionEntry);
  return true;
}

bool FakeDisk::WriteRangeFree(int64_t start, int64_t end) const {
  // An end of 0 means no upper bound.
  if (end == 0) end = std::numeric_limits<int64_t>::max();
  // Ranges are half-open: a busy range whose second equals start does not conflict.
  return std::none_of(BusyRanges.begin(), BusyRanges.end(),
                      [&](const auto& r) { return start < r.second && r.first < end; });
}

std::vector<uint8_t> FakeDisk::Bytes(int64_t offset, int64_t n) const {
  // A negative n is clamped to zero bytes.
  std::vector<uint8_t> out(static_cast<size_t>(std::max<int64_t>(0, n)));
  ReadBytes(offset, out.data(), static_cast<int64_t>(out.size()));
  return out;
}

void FakeDisk::SetBytes(int64_t offset, const std::vector<uint8_t>& bytes) {
  // Goes straight to WriteBytes, so no fault is consulted and no WriteRecord is added.
  WriteBytes(offset, bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace kvt::fake
