// Reading back what was written from the medium itself rather than from
// the page cache: a handle whose reads go through the platform's uncached
// read (O_DIRECT on Linux) at any offset and length, and a storage that
// opens such handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage.h"

namespace kvt {

// Wraps a handle opened for reading. Read widens each request to whole
// uncached units, reads them with ReadUncached and copies the requested
// bytes; a read that meets an error returns the bytes before the failing
// unit's window and keeps the error. Every other call is passed through.
class UncachedReadHandle final : public IHandle {
 public:
  explicit UncachedReadHandle(std::unique_ptr<IHandle> inner) : inner_(std::move(inner)) {}

  bool Seek(int64_t offset) override;
  int64_t Position() const override { return pos_; }
  int64_t Read(void* buffer, int64_t n) override;
  int64_t Write(const void* buffer, int64_t n) override;
  int64_t WriteUncached(int64_t offset, const void* buffer, int64_t n) override;
  bool Sync() override { return inner_->Sync(); }
  int64_t ReadUncached(int64_t offset, void* buffer, int64_t n) override {
    return inner_->ReadUncached(offset, buffer, n);
  }
  int64_t UncachedUnit() const override { return inner_->UncachedUnit(); }
  int64_t Size() override { return inner_->Size(); }
  SysError LastError() const override { return last_; }
  bool QueryPartitionInfo(PARTITION_INFORMATION& out) override {
    return inner_->QueryPartitionInfo(out);
  }
  bool QueryGeometry(DISK_GEOMETRY& out) override { return inner_->QueryGeometry(out); }
  bool QueryLayout(REDED_LAYOUT_INFORMATION& out) override { return inner_->QueryLayout(out); }

 private:
  std::unique_ptr<IHandle> inner_;
  int64_t pos_ = 0;
  SysError last_;
  std::vector<uint8_t> window_;
};

// Opens everything for reading through UncachedReadHandle; refuses to open
// for writing, to create and to remove.
class UncachedStorage final : public IStorage {
 public:
  explicit UncachedStorage(IStorage& inner) : inner_(inner) {}
  Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                        const OpenRequest& request) override;
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  Status Remove(const std::string& path) override;

 private:
  IStorage& inner_;
};

}  // namespace kvt
