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

namespace kvt::linuxp {

class LinuxDriveLetters final : public IDriveLetters {
 public:
  // mountInfoPath: the mount table to read (tests may hand in another).
  explicit LinuxDriveLetters(DeviceDirs dirs = {},
                             std::string mountInfoPath = "/proc/self/mountinfo");

  // Assigns the letters anew; the other questions answer from the latest
  // assignment (made on first use when none was).
  uint32_t LogicalDrives() override;
  uint32_t DriveType(const std::string& rootPath) override;
  bool GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) override;
  std::string MountPoint(const std::string& rootPath) override;
  std::string DeviceNode(const std::string& devicePath) override;

  // The node of partition `partitionNumber` of the whole disk at diskNode
  // ("/dev/loop0", 2 -> "/dev/loop0p2"), as sysfs lists it; empty when the
  // disk has no such partition.
  std::string PartitionNode(const std::string& diskNode, int partitionNumber) const;

 private:
  const std::vector<std::pair<char, std::string>>& Letters();
  // The node of a root path's letter, or empty.
  std::string LetterNode(const std::string& rootPath);

  DeviceDirs dirs_;
  std::string mountInfoPath_;
  std::optional<std::vector<std::pair<char, std::string>>> letters_;
};

}  // namespace kvt::linuxp
