// Pure rules that turn the system's device paths and the kernel's block
// device names into physical drive numbers and drive letters. Nothing here
// touches the system; sysfs.h feeds these functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvt::linuxp {

inline constexpr int MaxPhysicalReded = 24;  // "\\.\PhysicalReded"0 to 24

enum class PathKind {
  PhysicalReded,  // "\\.\PhysicalReded" + N
  Letter,         // "\\.\" + letter + ":"
  Plain,          // an absolute path used as is
  Invalid,
};

struct ParsedPath {
  PathKind kind = PathKind::Invalid;
  int number = -1;  // PhysicalReded: N
  char letter = 0;  // Letter: 'A' to 'Z', upper case
};

// Classifies a path. The prefix and "PhysicalReded" are matched without
// regard to case, N must be plain decimal in 0..24, a letter stands alone.
ParsedPath ParseDevicePath(const std::string& path);

// One entry of /sys/block as read from sysfs.
struct BlockEntry {
  std::string name;         // kernel name, e.g. "sda", "loop3"
  bool partition = false;   // has a "partition" attribute
  bool loopBacked = false;  // a loop device bound to a backing file
};

// True when a kernel whole disk counts as a physical drive.
bool IsPhysicalDisk(const BlockEntry& entry);

// Order of physical drives: by name, loop devices last. Digit runs compare
// as numbers (loop2 before loop10) and the letter index of sd/vd/hd/xvd
// disks as a number too (sdz before sdaa).
bool DiskNameLess(const std::string& a, const std::string& b);

// The physical drives among the entries, in drive-number order.
std::vector<std::string> OrderWholeDisks(const std::vector<BlockEntry>& entries);

// A block device that may receive a drive letter.
struct VolumeCandidate {
  std::string name;         // kernel name, e.g. "sda1", "dm-0"
  int driveNumber = -1;     // physical drive number; -1 when not on one
  int partitionNumber = 0;  // 0 for a whole device
  bool isRoot = false;      // holds the root file system
  bool filesystem = false;  // holds a file system libblkid recognises
};

// Letters from C: on for the candidates with a file system: the root file
// system's device first, then by physical drive number and partition
// number, devices on no physical drive last by name. At most 24 letters.
std::vector<std::pair<char, std::string>> AssignDriveLetters(
    std::vector<VolumeCandidate> candidates);

}  // namespace kvt::linuxp
