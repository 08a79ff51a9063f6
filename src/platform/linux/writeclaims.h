// Which block devices must be held exclusively while a range is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/sysfs.h"

namespace kvt::linuxp {

// The kernel names of the devices to open with O_EXCL before writing the
// 512-byte sectors [writeStart, writeEnd) of target (writeEnd 0: all of
// it). A partition claims itself. A whole disk claims itself when the
// range covers the disk or the disk has no partitions, else every
// partition the range overlaps (none when it touches only the gaps).
std::vector<std::string> ClaimsFor(const SysBlockDevice& target,
                                   const std::vector<SysBlockDevice>& partitions,
                                   int64_t writeStart, int64_t writeEnd);

}  // namespace kvt::linuxp
