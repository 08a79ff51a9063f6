// Opening, reading and writing devices and files, and the three disk queries.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/disk_records.h"
#include "platform/result.h"

namespace kvt {

enum class Access { Read, ReadWrite };
enum class Disposition {
  OpenExisting,  // fail when the path does not exist
  CreateAlways,  // create a regular file, replacing an existing one; exclusive
};

struct OpenRequest {
  Access access = Access::Read;
  Disposition disposition = Disposition::OpenExisting;
  // For a device opened for writing: the 512-byte sectors [WriteStart,
  // WriteEnd) that will be written. The backend claims every partition
  // overlapping that range (the whole disk when it covers the whole disk)
  // and refuses when one is mounted or in use. WriteEnd 0 means the whole
  // device. Ignored for regular files and for reading.
  int64_t WriteStart = 0;
  int64_t WriteEnd = 0;
};

// Where the bytes behind a path live, so a run can tell whether what it
// writes lands on what it reads. Object names the device or file the path
// opens (equal names, same object), Base is the sector of that object where
// the path's sector 0 lies (a partition node on its disk). For a regular
// file, or a file not yet created, Holder names the device holding its file
// system with that file system's sector range; empty when unknown.
struct StoragePlace {
  std::string Object;
  int64_t Base = 0;
  std::string Holder;
  int64_t HolderStart = 0;
  int64_t HolderEnd = 0;
};

// Whether a failed transfer means the device itself is gone (unplugged,
// detached, medium removed) rather than one bad sector: trying sector by
// sector would then only fail every remaining sector in turn.
inline bool DeviceGone(const SysError& error) {
  return error.code == ENODEV || error.code == ENXIO || error.code == ENOMEDIUM;
}

// An open device or file. Closed when destroyed. Every failing call keeps
// the system's error, which LastError() returns until the next call.
class IHandle {
 public:
  virtual ~IHandle() = default;

  // Positions at an absolute byte offset. False on failure.
  virtual bool Seek(int64_t offset) = 0;
  // Byte offset of the position.
  virtual int64_t Position() const = 0;
  // Reads up to n bytes at the position and advances it. Returns the bytes
  // read: n, fewer at the end of the data, fewer (possibly 0) when an error
  // stopped it; LastError().code is non-zero exactly in that last case.
  // Short reads and EINTR are retried inside.
  virtual int64_t Read(void* buffer, int64_t n) = 0;
  // Writes n bytes at the position and advances it. Returns the bytes
  // written; fewer than n only on an error (LastError() tells which).
  virtual int64_t Write(const void* buffer, int64_t n) = 0;
  // Flushes written data to the medium (fsync). False on failure, which is
  // a write failure.
  virtual bool Sync() = 0;
  // Reads n bytes at byte offset without any cache in between, so that one
  // unreadable sector fails only itself (on Linux through O_DIRECT). offset
  // and n must be multiples of UncachedUnit(). Returns the bytes read, or
  // fewer on an error. Does not move the position.
  virtual int64_t ReadUncached(int64_t offset, void* buffer, int64_t n) = 0;
  // Writes n bytes at byte offset through to the medium, so that a write
  // that fails is found by this call and fails only the units it touches
  // (on Linux through O_DIRECT; through the cache followed by fdatasync
  // where direct I/O is refused or offset and n are not multiples of
  // UncachedUnit()). Returns n when every byte reached the medium, fewer on
  // an error; then any part of the range may or may not hold the new
  // bytes. Does not move the position. Not to be called on one handle from
  // two threads at once.
  virtual int64_t WriteUncached(int64_t offset, const void* buffer, int64_t n) = 0;
  // The device's logical sector size (512 for regular files), the unit of
  // ReadUncached and WriteUncached.
  virtual int64_t UncachedUnit() const = 0;
  // Size in bytes: of the device, or of the file. -1 on failure.
  virtual int64_t Size() = 0;
  virtual SysError LastError() const = 0;
  // The platform's own name of the device or file this handle has open
  // ("/dev/sdb" for "\\.\PhysicalReded1"); empty when it has none.
  virtual std::string DeviceNode() const { return {}; }

  // The disk driver's three questions. False when the device cannot answer
  // (a regular file can answer them as a whole drive; see the backends).
  virtual bool QueryPartitionInfo(PARTITION_INFORMATION& out) = 0;
  virtual bool QueryGeometry(DISK_GEOMETRY& out) = 0;
  // Fills out.PartitionCount, Signature and entries; entries past the
  // table stay as the caller left them. False when more than
  // MaxLayoutEntries entries exist or the table cannot be read.
  virtual bool QueryLayout(REDED_LAYOUT_INFORMATION& out) = 0;
};

// Opens devices by the system's device paths ("\\.\PhysicalReded"N,
// "\\.\X:") or by plain absolute paths, and manages files.
class IStorage {
 public:
  virtual ~IStorage() = default;
  virtual Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                                const OpenRequest& request) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Deletes a regular file.
  virtual Status Remove(const std::string& path) = 0;
  // The drive lists are being refreshed: forget which medium each drive
  // path held, so the refresh learns the media now present. Until then an
  // open of a drive path whose medium changed is refused.
  virtual void ForgetMedia() {}
  // Where the path's bytes live; nothing when the backend cannot tell.
  virtual std::optional<StoragePlace> Place(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
};

}  // namespace kvt
