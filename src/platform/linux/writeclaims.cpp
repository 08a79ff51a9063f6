/*
 * Picks the kernel devices to hold before a write. A partition target is decided by its own number
 * and the container list. A whole-disk target is decided by testing the sector range against each
 * plain partition, then against each container's table extent, and otherwise falling back to the
 * disk. Containers are matched by partition number, and a container's claim adds every partition
 * that starts within its area.
 */
#include "platform/linux/writeclaims.h"

#include <algorithm>

namespace kvt::linuxp {
namespace {

const ContainerExtent* ContainerOf(const std::vector<ContainerExtent>& containers, int number) {
  auto it = std::find_if(containers.begin(), containers.end(),
                         [&](const ContainerExtent& c) { return c.partitionNumber == number; });
  return it == containers.end() ? nullptr : &*it;
}

// [start, end) lies within the area of size sectors at areaStart.
bool Inside(int64_t start, int64_t end, int64_t areaStart, int64_t size) {
  // An area starting at 2048 with size 1000 covers [2048, 3048): [2048, 3048) lies inside it, but
  // [2000, 2100) does not.
  return areaStart <= start && end <= areaStart + size;
}

// The container's own node and every other partition that starts inside
// the container's area: its logical partitions.
std::vector<std::string> ContainerClaims(const std::string& node, const ContainerExtent& c,
                                         const std::vector<SysBlockDevice>& partitions) {
  std::vector<std::string> names{node};
  for (const SysBlockDevice& p : partitions) {
    // Only the start is tested, in [c.start, c.start + c.size); the end of a logical partition is
    // not checked.
    if (p.name != node && c.start <= p.start && p.start < c.start + c.size) {
      names.push_back(p.name);
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> ClaimsFor(const SysBlockDevice& target,
                                   const std::vector<SysBlockDevice>& partitions,
                                   const std::vector<ContainerExtent>& containers,
                                   int64_t writeStart, int64_t writeEnd) {
  if (target.partition) {
    const ContainerExtent* c = ContainerOf(containers, target.partitionNumber);
    // A partition that is no container claims only itself.
    return c == nullptr ? std::vector<std::string>{target.name}
                        : ContainerClaims(target.name, *c, partitions);
  }
  // writeEnd 0 (the whole target) or an empty or reversed range claims the disk.
  if (writeEnd == 0 || writeEnd <= writeStart) return {target.name};
  // Containers are skipped here because their kernel size covers only their first sectors; their
  // table extent is tested in the next loop.
  for (const SysBlockDevice& p : partitions) {
    if (ContainerOf(containers, p.partitionNumber) == nullptr &&
        Inside(writeStart, writeEnd, p.start, p.size)) {
      return {p.name};
    }
  }
  for (const SysBlockDevice& p : partitions) {
    const ContainerExtent* c = ContainerOf(containers, p.partitionNumber);
    if (c != nullptr && Inside(writeStart, writeEnd, c->start, c->size)) {
      return ContainerClaims(p.name, *c, partitions);
    }
  }
  // A range that crosses partition bounds or lies outside every partition claims the whole disk.
  return {target.name};
}

}  // namespace kvt::linuxp
