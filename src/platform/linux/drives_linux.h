// Drive letters on Linux: the letters the backend assigns (A: and B: for
// the floppy drives, C: on for devices holding a recognised file system),
// their drive types from sysfs, their volumes from libblkid and their mount
// points from the mount table.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives.h"
#include "platform/linux/drivescan.h"
#include "platform/linux/volumes_linux.h"

namespace kvt::linuxp {

class LinuxDriveLetters final : public IDriveLetters {
 public:
  // mountInfoPath: the mount table to read (tests may hand in another).
  explicit LinuxDriveLetters(DeviceDirs dirs = {},
                             std::string mountInfoPath = "/proc/self/mountinfo");

  // Assigns the letters anew, reading every candidate device once; the
  // other questions answer from the latest assignment (made on first use
  // when none was), the volume information too, from what that assignment
  // read on the device (a floppy's medium is read when asked).
  uint32_t LogicalDrives() override;
  uint32_t DriveType(const std::string& rootPath) override;
  bool GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) override;
  std::string MountPoint(const std::string& rootPath) override;
  std::string DeviceNode(const std::string& devicePath) override;

  // The node of partition `partitionNumber` of the whole disk at diskNode
  // ("/dev/loop0", 2 -> "/dev/loop0p2"), as sysfs knows it; empty when the
  // disk has no such partition.
  std::string PartitionNode(const std::string& diskNode, int partitionNumber) override;

  // Where the block device at node is mounted (the first such mount); empty
  // when it is not. The second form looks in a mount table read before.
  std::string NodeMountPoint(const std::string& node);
  static std::string NodeMountPoint(const std::vector<MountEntry>& mounts, const std::string& node);
  // The mount table as it is now.
  std::vector<MountEntry> Mounts() const;

 private:
  const std::vector<LetterDevice>& Letters();
  // The scanned device of a root path's letter, or nullptr.
  const LetterDevice* LetterOf(const std::string& rootPath);
  // The node of a root path's letter, or empty.
  std::string LetterNode(const std::string& rootPath);

  DeviceDirs dirs_;
  std::string mountInfoPath_;
  std::optional<std::vector<LetterDevice>> letters_;
};

}  // namespace kvt::linuxp
