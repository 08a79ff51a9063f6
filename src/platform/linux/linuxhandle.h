// An open device or regular file on Linux.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/sysfs.h"
#include "platform/linux/uniquefd.h"
#include "platform/storage.h"

namespace kvt::linuxp {

// What the opener learnt about the target.
struct OpenedTarget {
  std::string node;                   // the path opened
  bool block = false;                 // a block device; else a regular file
  bool floppy = false;                // a floppy drive (HDIO_GETGEO geometry)
  std::optional<SysBlockDevice> sys;  // sysfs facts of a block device
  std::string devDir = "/dev";        // where the whole disk's node lives
  std::string sysDir = "/sys";        // sysfs, for the whole disk's size
};

class LinuxHandle : public IHandle {
 public:
  // fd is the descriptor reads and writes go through; claims are O_EXCL
  // descriptors held until the handle is destroyed.
  LinuxHandle(UniqueFd fd, std::vector<UniqueFd> claims, OpenedTarget target);
  ~LinuxHandle() override;

  bool Seek(int64_t offset) override;
  int64_t Position() const override { return pos_; }
  int64_t Read(void* buffer, int64_t n) override;
  int64_t Write(const void* buffer, int64_t n) override;
  bool Sync() override;
  int64_t ReadUncached(int64_t offset, void* buffer, int64_t n) override;
  int64_t WriteUncached(int64_t offset, const void* buffer, int64_t n) override;
  int64_t UncachedUnit() const override { return unit_; }
  int64_t Size() override;
  SysError LastError() const override { return err_; }
  std::string DeviceNode() const override { return target_.node; }

  bool QueryPartitionInfo(PARTITION_INFORMATION& out) override;
  bool QueryGeometry(DISK_GEOMETRY& out) override;
  bool QueryLayout(REDED_LAYOUT_INFORMATION& out) override;

 private:
  bool Fail(int code);
  // Keeps the error and returns result, for the calls that return counts.
  int64_t Failed(int code, int64_t result) {
    Fail(code);
    return result;
  }
  void Clear() { err_ = {}; }
  int GoneCode() const;
  void FailShort(int err);
  int DirectFd();
  int DirectWriteFd();
  bool Bounce();
  int64_t WriteDirect(int fd, int64_t offset, const char* in, int64_t n, int& err);
  int64_t WriteAndFlush(int64_t offset, const char* in, int64_t n, int& err);
  int64_t WholeDiskBytes();
  bool FloppyGeometry(DISK_GEOMETRY& out);
  void FillTypeFromDisk(const SysBlockDevice& part, PARTITION_INFORMATION& out);

  UniqueFd fd_;
  std::vector<UniqueFd> claims_;
  OpenedTarget target_;
  int64_t pos_ = 0;
  int64_t unit_ = 512;
  int64_t openBytes_ = 0;  // a block device's size when opened
  bool writable_ = false;  // opened for writing
  SysError err_;
  UniqueFd direct_;
  bool directTried_ = false;
  UniqueFd directWrite_;
  bool directWriteTried_ = false;
  void* bounce_ = nullptr;
  int64_t bounceSize_ = 0;
};

}  // namespace kvt::linuxp
