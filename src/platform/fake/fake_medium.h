// In-memory media behind the fake storage: regular files held densely and
// disks held as a sparse map of 512-byte sectors, each with a script of
// faults and a record of the writes made to it.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/disk_records.h"

namespace kvt::fake {

// Faults a medium shows on demand. Sector numbers are in 512-byte units,
// offsets in bytes; -1 or 0 switches a fault off.
struct FaultScript {
  std::set<int64_t> BadSectors;  // reads of these sectors fail with EIO
  // Writes of these sectors fail with WriteErrno: a cached write stops
  // before the first, an uncached one stores nothing.
  std::set<int64_t> BadWriteSectors;
  int64_t FailWriteSector = -1;  // one more sector of BadWriteSectors
  int FailWriteCall = 0;         // the Nth write call (1-based) writes nothing
  int WriteErrno = EIO;          // errno of both write faults above
  int64_t FailSeekOffset = -1;   // seeking to this offset fails with SeekErrno
  int SeekErrno = EINVAL;
  int64_t SizeLimit = -1;  // files: no byte at or past this offset can be written (ENOSPC)
  int SyncErrno = 0;       // Sync fails with this errno when non-zero
  // A write covering this sector reports success but leaves the sector as
  // it was, like a device that silently drops a write.
  int64_t DropWriteSector = -1;
  // A read or write reaching this sector finds the medium gone, as when a
  // drive is unplugged mid-run: it moves the bytes before the sector (an
  // uncached write moves nothing) and fails with ENODEV, and every later
  // call on the medium fails the same way.
  int64_t VanishAtSector = -1;

  int WriteCalls = 0;  // write calls seen so far, failed ones included
};

// One write that reached the medium: where, and how many bytes it stored.
struct WriteRecord {
  int64_t Offset = 0;
  int64_t Bytes = 0;
  bool Uncached = false;  // by WriteUncached, through to the medium
};

class FakeMedium {
 public:
  explicit FakeMedium(std::shared_ptr<FaultScript> script) : script_(std::move(script)) {}
  virtual ~FakeMedium() = default;
  FakeMedium(const FakeMedium&) = delete;
  FakeMedium& operator=(const FakeMedium&) = delete;

  virtual int64_t Size() const = 0;
  // Copies n bytes at offset; the caller keeps [offset, offset + n) inside Size().
  virtual void ReadBytes(int64_t offset, uint8_t* out, int64_t n) const = 0;
  // Stores n bytes at offset; the caller keeps offset + n within WriteLimit().
  virtual void WriteBytes(int64_t offset, const uint8_t* in, int64_t n) = 0;
  // The first byte offset that cannot be written.
  virtual int64_t WriteLimit() const = 0;
  // Unit of uncached reads.
  virtual int64_t LogicalSectorSize() const { return 512; }

  // The three disk queries. A plain medium answers as one whole drive:
  // extent 0..Size(), geometry 255/63/512, no layout.
  virtual bool QueryPartitionInfo(PARTITION_INFORMATION& out) const;
  virtual bool QueryGeometry(DISK_GEOMETRY& out) const;
  virtual bool QueryLayout(REDED_LAYOUT_INFORMATION& out) const;
  // Whether a handle may be opened for writing sectors [start, end).
  virtual bool WriteRangeFree(int64_t /*start*/, int64_t /*end*/) const { return true; }

  FaultScript& Faults() { return *script_; }
  const FaultScript& Faults() const { return *script_; }
  // Byte offset of the first bad sector touching [offset, offset + n), or -1.
  int64_t FirstBadByte(int64_t offset, int64_t n) const;
  // The same for the sectors that cannot be written.
  int64_t FirstUnwritableByte(int64_t offset, int64_t n) const;
  // Byte offset at which a transfer of [offset, offset + n) finds the
  // medium gone (VanishAtSector), or -1.
  int64_t VanishByte(int64_t offset, int64_t n) const;

  const std::vector<WriteRecord>& Writes() const { return writes_; }
  void RecordWrite(int64_t offset, int64_t bytes, bool uncached = false) {
    writes_.push_back({offset, bytes, uncached});
  }

  // Handles currently open on this medium.
  int LiveHandles() const { return liveHandles_; }
  void HandleOpened() { ++liveHandles_; }
  void HandleClosed() { --liveHandles_; }

  // A vanished medium fails every call of the handles still open on it.
  bool Vanished() const { return vanished_; }
  void Vanish() { vanished_ = true; }

 private:
  std::shared_ptr<FaultScript> script_;
  std::vector<WriteRecord> writes_;
  int liveHandles_ = 0;
  bool vanished_ = false;
};

// A regular file: its bytes grow with writes past the end.
class FakeFile final : public FakeMedium {
 public:
  FakeFile(std::shared_ptr<FaultScript> script, std::vector<uint8_t> bytes)
      : FakeMedium(std::move(script)), Bytes(std::move(bytes)) {}

  int64_t Size() const override { return static_cast<int64_t>(Bytes.size()); }
  void ReadBytes(int64_t offset, uint8_t* out, int64_t n) const override;
  void WriteBytes(int64_t offset, const uint8_t* in, int64_t n) override;
  int64_t WriteLimit() const override;

  std::vector<uint8_t> Bytes;
};

// A disk of a fixed size. Sectors never written read as zeros and take no
// memory, so a large drive can be declared cheaply. The records its queries
// return are plain members the test sets; AddDisk fills them for a whole
// drive of the given size.
class FakeDisk final : public FakeMedium {
 public:
  explicit FakeDisk(int64_t sizeBytes);

  int64_t Size() const override { return size_; }
  void ReadBytes(int64_t offset, uint8_t* out, int64_t n) const override;
  void WriteBytes(int64_t offset, const uint8_t* in, int64_t n) override;
  int64_t WriteLimit() const override { return size_; }
  int64_t LogicalSectorSize() const override { return SectorBytes; }
  bool QueryPartitionInfo(PARTITION_INFORMATION& out) const override;
  bool QueryGeometry(DISK_GEOMETRY& out) const override;
  bool QueryLayout(REDED_LAYOUT_INFORMATION& out) const override;
  bool WriteRangeFree(int64_t start, int64_t end) const override;

  // Test access to the contents, bypassing faults and the write record.
  std::vector<uint8_t> Bytes(int64_t offset, int64_t n) const;
  void SetBytes(int64_t offset, const std::vector<uint8_t>& bytes);
  void AddBadSector(int64_t sector) { Faults().BadSectors.insert(sector); }

  PARTITION_INFORMATION PartitionInfo{};
  bool FailPartitionInfo = false;
  DISK_GEOMETRY Geometry{};
  bool FailGeometry = false;
  // The layout's entries in table order; more than MaxLayoutEntries makes
  // the query fail, as does FailLayout.
  std::vector<PARTITION_INFORMATION> Entries;
  uint32_t Signature = 0;
  bool FailLayout = false;
  int64_t SectorBytes = 512;  // logical sector size
  // Sector ranges [first, second) in use (mounted): opening them for
  // writing fails with EBUSY.
  std::vector<std::pair<int64_t, int64_t>> BusyRanges;

 private:
  int64_t size_;
  std::map<int64_t, std::array<uint8_t, 512>> sectors_;
};

// The geometry a whole drive of this size reports: 255 heads, 63 sectors
// per track, 512-byte sectors, fixed media.
DISK_GEOMETRY WholeDriveGeometry(int64_t sizeBytes);

}  // namespace kvt::fake
