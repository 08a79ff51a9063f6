// A handle on an in-memory medium, obeying the IHandle contract and the
// medium's fault script.
#pragma once

#include <memory>

#include "platform/fake/fake_medium.h"
#include "platform/storage.h"

namespace kvt::fake {

class FakeHandle final : public IHandle {
 public:
  FakeHandle(std::shared_ptr<FakeMedium> medium, Access access);
  ~FakeHandle() override;
  FakeHandle(const FakeHandle&) = delete;
  FakeHandle& operator=(const FakeHandle&) = delete;

  bool Seek(int64_t offset) override;
  int64_t Position() const override { return pos_; }
  int64_t Read(void* buffer, int64_t n) override;
  int64_t Write(const void* buffer, int64_t n) override;
  bool Sync() override;
  int64_t ReadUncached(int64_t offset, void* buffer, int64_t n) override;
  int64_t WriteUncached(int64_t offset, const void* buffer, int64_t n) override;
  int64_t UncachedUnit() const override { return medium_->LogicalSectorSize(); }
  int64_t Size() override;
  SysError LastError() const override { return last_; }

  bool QueryPartitionInfo(PARTITION_INFORMATION& out) override;
  bool QueryGeometry(DISK_GEOMETRY& out) override;
  bool QueryLayout(REDED_LAYOUT_INFORMATION& out) override;

 private:
  // Starts a call: clears the last error; false (ENODEV) when the medium vanished.
  bool Begin();
  // Keeps errno code as the last error; returns false for chaining.
  bool Fail(int code);
  // Keeps errno code as the last error; returns the count of a short transfer.
  int64_t Short(int code, int64_t count);
  // Starts a write of n bytes at offset: the checks and the scripted
  // failure of the Nth write call. False when the write fails as a whole.
  bool BeginWrite(int64_t offset, int64_t n);
  // Bytes a read of n at offset delivers before a bad sector (err EIO) or
  // the medium vanishing (err ENODEV, and the medium is gone from then on).
  int64_t ReadableBytes(int64_t offset, int64_t n, int& err);
  // Bytes a write of n at offset may store before a fault; sets err.
  int64_t WritableBytes(int64_t offset, int64_t n, int& err);
  // Stores count bytes at offset, except the script's dropped sector.
  void StoreKeepingDroppedSector(int64_t offset, const uint8_t* data, int64_t count);

  std::shared_ptr<FakeMedium> medium_;
  Access access_;
  int64_t pos_ = 0;
  SysError last_;
};

}  // namespace kvt::fake
