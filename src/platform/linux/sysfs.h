// The thin layer that reads block device facts from sysfs. The root
// directory is a parameter so that tests can hand in a canned tree.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/devicenames.h"

namespace kvt::linuxp {

// One kernel block device, a whole disk or a partition of one.
struct SysBlockDevice {
  std::string name;  // kernel name, e.g. "sda2"
  std::string disk;  // its whole disk; equals name for a disk
  bool partition = false;
  int partitionNumber = 0;  // the kernel's number; 0 for a disk
  int64_t start = 0;        // first 512-byte sector on the disk; 0 for a disk
  int64_t size = 0;         // 512-byte sectors
  bool removable = false;   // the whole disk's "removable" attribute
};

class Sysfs {
 public:
  explicit Sysfs(std::string root = "/sys");

  // The entries of <root>/block (whole disks) with their loop attribute.
  std::vector<BlockEntry> BlockEntries() const;
  // Physical drive N is element N.
  std::vector<std::string> PhysicalDrives() const;
  // The device with the given kernel name, or nothing when sysfs does not
  // know it or its attributes cannot be read.
  std::optional<SysBlockDevice> ByName(const std::string& name) const;
  // The device with the given device number.
  std::optional<SysBlockDevice> ByDevno(dev_t devno) const;
  // The partitions of a whole disk ordered by partition number.
  std::vector<SysBlockDevice> Partitions(const std::string& disk) const;

 private:
  std::string root_;
};

// The whole text of a sysfs attribute file; nothing when it cannot be read.
std::optional<std::string> ReadSysfsText(const std::filesystem::path& file);
// Parses a sysfs number attribute ("123\n"); nothing when it is not one.
std::optional<int64_t> ParseSysfsNumber(const std::string& text);

}  // namespace kvt::linuxp
