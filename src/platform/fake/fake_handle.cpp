/*
 * Serves IHandle calls from a shared FakeMedium whose fault script decides where transfers stop.
 * Each call opens with Begin, which clears the last error and fails with ENODEV once the medium
 * has vanished, so LastError reflects only the latest call; Fail and Short record errors. Reads
 * use ReadableBytes and writes use WritableBytes to find how far a transfer gets before a bad
 * sector, a vanish point, an unwritable byte or the write limit.
 */
#include "platform/fake/fake_handle.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvt::fake {

FakeHandle::FakeHandle(std::shared_ptr<FakeMedium> medium, Access access)
    : medium_(std::move(medium)), access_(access) {
  medium_->HandleOpened();
}

FakeHandle::~FakeHandle() { medium_->HandleClosed(); }

bool FakeHandle::Begin() {
  last_ = {};
  return !medium_->Vanished() || Fail(ENODEV);
}

bool FakeHandle::Fail(int code) {
  last_ = {code, std::strerror(code)};
  return false;
}

int64_t FakeHandle::Short(int code, int64_t count) {
  Fail(code);
  return count;
}

bool FakeHandle::Seek(int64_t offset) {
  if (!Begin()) return false;
  if (offset < 0) return Fail(EINVAL);
  const FaultScript& f = medium_->Faults();
  // A negative FailSeekOffset disables the scripted seek failure.
  if (f.FailSeekOffset >= 0 && offset == f.FailSeekOffset) return Fail(f.SeekErrno);
  pos_ = offset;
  return true;
}

int64_t FakeHandle::Read(void* buffer, int64_t n) {
  if (!Begin()) return 0;
  if (n < 0) return Short(EINVAL, 0);
  int err = 0;
  // The request is clamped to the bytes before the medium's end: 1024 bytes at 1536 on a 2048-byte
  // medium asks for 512. Past the end it reads 0 without error.
  const int64_t count = ReadableBytes(pos_, std::clamp<int64_t>(medium_->Size() - pos_, 0, n), err);
  medium_->ReadBytes(pos_, static_cast<uint8_t*>(buffer), count);
  pos_ += count;
  if (err != 0) Fail(err);
  return count;
}

int64_t FakeHandle::ReadableBytes(int64_t offset, int64_t n, int& err) {
  const int64_t bad = medium_->FirstBadByte(offset, n);
  const int64_t gone = medium_->VanishByte(offset, n);
  // When both a vanish point and a bad byte fall in range, the earlier one decides, and a tie goes
  // to the vanish.
  if (gone >= 0 && (bad < 0 || gone <= bad)) {
    medium_->Vanish();
    err = ENODEV;
    return gone - offset;
  }
  if (bad < 0) return n;
  err = EIO;
  return bad - offset;
}

int64_t FakeHandle::WritableBytes(int64_t offset, int64_t n, int& err) {
  const int64_t gone = medium_->VanishByte(offset, n);
  if (gone >= 0) {
    medium_->Vanish();
    err = ENODEV;
    n = gone - offset;
  }
  int64_t allowed = n;
  const int64_t bad = medium_->FirstUnwritableByte(offset, n);
  if (bad >= 0) {
    allowed = bad - offset;
    err = medium_->Faults().WriteErrno;
  }
  // A limit of 4096 at offset 3584 leaves room for 512 bytes; the rest fails with ENOSPC.
  const int64_t room = std::max<int64_t>(0, medium_->WriteLimit() - offset);
  if (allowed > room) {
    allowed = room;
    err = ENOSPC;
  }
  return allowed;
}

void FakeHandle::StoreKeepingDroppedSector(int64_t offset, const uint8_t* data, int64_t count) {
  const int64_t dropped = medium_->Faults().DropWriteSector;
  // Dropped sector 2, offset 512 and count 2048 give bytes 512 to 1024 of the request, which keep
  // the medium's old contents.
  const int64_t from = std::clamp<int64_t>(dropped * 512 - offset, 0, count);
  const int64_t to = std::clamp<int64_t>(dropped * 512 + 512 - offset, 0, count);
  if (dropped < 0 || from == to) {
    medium_->WriteBytes(offset, data, count);
    return;
  }
  medium_->WriteBytes(offset, data, from);
  medium_->WriteBytes(offset + to, data + to, count - to);
}

bool FakeHandle::BeginWrite(int64_t offset, int64_t n) {
  if (!Begin()) return false;
  if (access_ != Access::ReadWrite) return Fail(EBADF);
  if (offset < 0 || n < 0 || n > std::numeric_limits<int64_t>::max() - offset) return Fail(EINVAL);
  FaultScript& f = medium_->Faults();
  // WriteCalls counts only writes that passed the checks, so FailWriteCall names the Nth of those.
  return ++f.WriteCalls != f.FailWriteCall || Fail(f.WriteErrno);
}

int64_t FakeHandle::Write(const void* buffer, int64_t n) {
  if (!BeginWrite(pos_, n)) return 0;
  int err = 0;
  const int64_t count = WritableBytes(pos_, n, err);
  StoreKeepingDroppedSector(pos_, static_cast<const uint8_t*>(buffer), count);
  if (count > 0) medium_->RecordWrite(pos_, count);
  pos_ += count;
  if (count < n) Fail(err);
  return count;
}

int64_t FakeHandle::WriteUncached(int64_t offset, const void* buffer, int64_t n) {
  if (!BeginWrite(offset, n)) return 0;
  int err = 0;
  int64_t count = WritableBytes(offset, n, err);
  // A request that meets an unwritable sector fails as a whole, as a
  // direct write to a disk does.
  if (count < n && err != ENOSPC) count = 0;
  StoreKeepingDroppedSector(offset, static_cast<const uint8_t*>(buffer), count);
  if (count > 0) medium_->RecordWrite(offset, count, true);
  if (count < n) Fail(err);
  return count;
}

bool FakeHandle::Sync() {
  if (!Begin()) return false;
  const int code = medium_->Faults().SyncErrno;
  return code == 0 || Fail(code);
}

int64_t FakeHandle::ReadUncached(int64_t offset, void* buffer, int64_t n) {
  if (!Begin()) return 0;
  const int64_t unit = UncachedUnit();
  // Both offset and length must be whole units: with 512-byte units, a read at 100 fails with
  // EINVAL and reads nothing.
  if (offset < 0 || n < 0 || offset % unit != 0 || n % unit != 0) return Short(EINVAL, 0);
  const int64_t end = offset + std::clamp<int64_t>(medium_->Size() - offset, 0, n);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t at = offset;
  for (; at < end; at += unit) {
    const int64_t count = std::min(unit, end - at);
    int err = 0;
    // A fault anywhere in a unit drops the whole unit, so the count stops at the last full unit,
    // unlike Read.
    if (ReadableBytes(at, count, err) < count) return Short(err, at - offset);
    medium_->ReadBytes(at, out + (at - offset), count);
  }
  return end - offset;
}

int64_t FakeHandle::Size() {
  if (!Begin()) return -1;
  return medium_->Size();
}

bool FakeHandle::QueryPartitionInfo(PARTITION_INFORMATION& out) {
  if (!Begin()) return false;
  // A medium without the record makes the query fail with ENOTTY.
  return medium_->QueryPartitionInfo(out) || Fail(ENOTTY);
}

bool FakeHandle::QueryGeometry(DISK_GEOMETRY& out) {
  if (!Begin()) return false;
  return medium_->QueryGeometry(out) || Fail(ENOTTY);
}

bool FakeHandle::QueryLayout(REDED_LAYOUT_INFORMATION& out) {
  if (!Begin()) return false;
  return medium_->QueryLayout(out) || Fail(ENOTTY);
}

}  // namespace kvt::fake
