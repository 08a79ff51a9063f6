// The Linux storage backend: resolves the system's device paths to block
// devices, opens them (claiming what will be written) and manages files.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/linux/drivescan.h"
#include "platform/linux/samemedium.h"
#include "platform/storage.h"

namespace kvt::linuxp {

class LinuxStorage : public IStorage {
 public:
  explicit LinuxStorage(DeviceDirs dirs = {});

  Result<std::unique_ptr<IHandle>> Open(const std::string& path,
                                        const OpenRequest& request) override;
  bool Exists(const std::string& path) override;
  Status Remove(const std::string& path) override;
  void ForgetMedia() override { media_.Forget(); }
  // Block devices are named by their whole disk ("blk:" and its kernel
  // name) with a partition's start as base; regular files by device and
  // inode, held by the block device of their file system when sysfs knows
  // it. A file not yet created is placed by its folder.
  std::optional<StoragePlace> Place(const std::string& path) override;

  // The node or file path a device path resolves to now: "\\.\PhysicalReded"N,
  // "\\.\X:" or an absolute path (returned as is).
  Result<std::string> Resolve(const std::string& path);
  // What a path resolved to the last time it was resolved, if ever.
  std::optional<std::string> ResolvedNode(const std::string& path) const;

 private:
  DeviceDirs dirs_;
  std::map<std::string, std::string> resolved_;
  // The media the physical drive paths held when they were first opened
  // since the last refresh of the drive lists.
  MediumRecords media_;
};

}  // namespace kvt::linuxp
