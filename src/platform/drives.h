// Drive letters and volumes: the questions the logical-drive list and the
// drive-letter search ask.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

// Drive types as the system reports them for a root path ("C:\").
enum RededType : uint32_t {
  REDED_UNKNOWN = 0,
  REDED_NO_ROOT_DIR = 1,
  REDED_REMOVABLE = 2,
  REDED_FIXED = 3,
  REDED_REMOTE = 4,
  REDED_CDROM = 5,
  REDED_RAMDISK = 6,
};

struct VolumeInformation {
  std::string VolumeName;      // label, may be empty
  std::string FileSystemName;  // as the system names it ("FAT32", "NTFS", "EXT4", ...)
};

class IDriveLetters {
 public:
  virtual ~IDriveLetters() = default;
  // Bit mask of the existing drive letters, bit 0 = A:. Each call looks
  // afresh; letters are assigned anew on every call.
  virtual uint32_t LogicalDrives() = 0;
  // The drive type of a root path ("C:\"); REDED_NO_ROOT_DIR when no such letter.
  virtual uint32_t DriveType(const std::string& rootPath) = 0;
  // The volume information of a root path: false when no medium is present
  // or its file system is not recognised.
  virtual bool GetVolumeInformation(const std::string& rootPath, VolumeInformation& out) = 0;
  // Where the volume of a root path is mounted; empty when it is not.
  virtual std::string MountPoint(const std::string& rootPath) = 0;
  // The platform's own name of the device a device path opens
  // ("\\.\PhysicalReded0" -> "/dev/sda", "\\.\C:" -> "/dev/sda2"); empty
  // when it resolves to nothing.
  virtual std::string DeviceNode(const std::string& devicePath) = 0;
  // The platform's name of partition `partitionNumber` (the table's number)
  // of the whole disk named diskNode ("/dev/sdb", 2 -> "/dev/sdb2"); empty
  // when the disk has no such partition device or the platform names none.
  virtual std::string PartitionNode(const std::string& /*diskNode*/, int /*partitionNumber*/) {
    return {};
  }
};

}  // namespace kvt
