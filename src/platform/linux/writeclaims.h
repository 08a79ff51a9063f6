// Which block devices must be held exclusively while a range is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

// An extended partition as its disk's table gives it: the kernel's node of
// a container spans only its first sectors, the table the whole area that
// holds the logical partitions. Sectors are 512-byte units.
struct ContainerExtent {
  int partitionNumber = 0;
  int64_t start = 0;
  int64_t size = 0;
};

// The kernel names of the devices to open with O_EXCL before writing the
// 512-byte sectors [writeStart, writeEnd) of target (writeEnd 0: all of
// it). partitions are the partitions of target's disk, containers the
// extended partitions of its table.
//
// A partition claims itself; an extended container also every logical
// partition inside it. A whole disk claims only the partition when the
// range lies inside one partition that is no container, the container and
// its logical partitions when it lies inside a container, and itself
// otherwise: that covers every partition of the disk, since the kernel
// refuses an exclusive hold on a disk while any of its partitions is held.
std::vector<std::string> ClaimsFor(const SysBlockDevice& target,
                                   const std::vector<SysBlockDevice>& partitions,
                                   const std::vector<ContainerExtent>& containers,
                                   int64_t writeStart, int64_t writeEnd);

}  // namespace kvt::linuxp
