// Turning a path given on the command line into what a run needs: the
// device it opens, the kind of source or target, and the sector range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/sysfs.h"
#include "platform/result.h"

namespace kvt::cli {

// What the system says about a path.
struct PathFacts {
  enum Type { Missing, Regular, Block, Other };
  Type type = Missing;
  SysError error;    // why the path could not be examined (Missing)
  int64_t size = 0;  // bytes: the file's size, or the block device's
  // The kernel's view of a block device; empty when sysfs does not know it.
  std::optional<linuxp::SysBlockDevice> device;
};

struct RunPath {
  std::string devicePath;  // what the run opens
  uint8_t kind = 0;        // dkPhysicalReded or dkPartition
  int64_t start = 0;       // 512-byte sectors, end exclusive
  int64_t end = 0;
};

// A partition node becomes its whole disk ("/dev/" + disk name) with the
// partition's range and kind dkPartition; a whole disk, and a regular file
// taken as a whole drive, become themselves with their whole range and
// kind dkPhysicalReded. A missing path or one of another type is refused:
// the error's `what` is empty and sys tells the reason when the system
// gave one; `path` is the path.
Result<RunPath> MapPath(const std::string& path, const PathFacts& facts);

// Examines the path: stat, and for a block device sysfs (its size from
// there, else from the device itself).
PathFacts GatherFacts(const std::string& path);

}  // namespace kvt::cli
