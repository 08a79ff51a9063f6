// The three disk queries of a Linux handle.
#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>

#include <limits>

#include "platform/linux/blkidprobe.h"
#include "platform/linux/linuxhandle.h"

namespace kvt::linuxp {
namespace {

// QueryGeometry reports every disk that is not a floppy with 255 heads and 63 sectors per track,
// and derives only the cylinder count from the disk's size.
constexpr uint32_t kHeads = 255;
constexpr uint32_t kSectorsPerTrack = 63;

// Converts the read table's entries in table order; QueryLayout hands the result to FillLayout.
std::vector<PARTITION_INFORMATION> LayoutEntries(const PartitionTable& table) {
  std::vector<PARTITION_INFORMATION> entries;
  entries.reserve(table.partitions.size());
  for (const RawPartition& raw : table.partitions) entries.push_back(ToLayoutEntry(raw));
  return entries;
}

}  // namespace

// Type byte and boot flag of a partition node, from its disk's table. Left
// 0 when the table cannot be read or does not list the partition.
void LinuxHandle::FillTypeFromDisk(const SysBlockDevice& part, PARTITION_INFORMATION& out) {
  // Opens the partition's whole disk read only under the target's device folder. If it cannot be
  // opened, out keeps whatever type and boot flag it had.
  UniqueFd disk(::open((target_.devDir + "/" + part.disk).c_str(), O_RDONLY | O_CLOEXEC));
  if (!disk.valid()) return;
  std::optional<PartitionTable> table = ReadPartitionTable(disk.get());
  if (!table) return;
  for (const RawPartition& raw : table->partitions) {
    // Entries are matched by partition number, and the first match ends the search.
    if (raw.partno != part.partitionNumber) continue;
    PARTITION_INFORMATION entry = ToLayoutEntry(raw);
    out.PartitionType = entry.PartitionType;
    out.BootIndicator = entry.BootIndicator;
    return;
  }
}

bool LinuxHandle::QueryPartitionInfo(PARTITION_INFORMATION& out) {
  Clear();
  PARTITION_INFORMATION info{};
  // A target that is not a block device listed by sysfs as a partition, such as a whole disk or a
  // file, reports only its length, at offset 0.
  if (!target_.block || !target_.sys || !target_.sys->partition) {
    int64_t size = Size();
    if (size < 0) return false;
    info.PartitionLength = size;
    out = info;
    return true;
  }
  const SysBlockDevice& part = *target_.sys;
  constexpr int64_t kMax32 = std::numeric_limits<uint32_t>::max();
  // sysfs gives start and size in 512-byte units, so they are multiplied by 512 to get bytes.
  info.StartingOffset = part.start * 512;
  info.PartitionLength = part.size * 512;
  // HiddenSectors holds 32 bits, so a start above 4294967295 sectors is clamped to that value
  // rather than wrapped.
  info.HiddenSectors = static_cast<uint32_t>(std::min(part.start, kMax32));
  info.PartitionNumber = static_cast<uint32_t>(part.partitionNumber);
  // If the disk's table cannot be read, the type and boot flag stay 0 and the call still succeeds.
  FillTypeFromDisk(part, info);
  out = info;
  return true;
}

bool LinuxHandle::FloppyGeometry(DISK_GEOMETRY& out) {
  struct hd_geometry g {};
  if (::ioctl(fd_.get(), HDIO_GETGEO, &g) != 0) return Fail(errno);
  out = DISK_GEOMETRY{};
  out.Cylinders = g.cylinders;
  out.TracksPerCylinder = g.heads;
  out.SectorsPerTrack = g.sectors;
  // Sector size and media type are fixed here; only cylinders, heads and sectors come from the
  // ioctl.
  out.BytesPerSector = 512;
  out.MediaType = RemovableMedia;
  return true;
}

bool LinuxHandle::QueryGeometry(DISK_GEOMETRY& out) {
  Clear();
  if (target_.floppy) return FloppyGeometry(out);
  int64_t bytes = WholeDiskBytes();
  if (bytes < 0) return false;
  DISK_GEOMETRY g{};
  g.BytesPerSector = static_cast<uint32_t>(unit_);
  g.TracksPerCylinder = kHeads;
  g.SectorsPerTrack = kSectorsPerTrack;
  // Example: 1000000000 bytes with unit_ 512 gives 255 * 63 * 512 = 8225280 bytes per cylinder, so
  // 121 cylinders after truncation.
  g.Cylinders = bytes / (int64_t{kHeads} * kSectorsPerTrack * unit_);
  g.MediaType = target_.sys && target_.sys->removable ? RemovableMedia : FixedMedia;
  out = g;
  return true;
}

// A partition node answers with its disk's layout, like a whole disk.
bool LinuxHandle::QueryLayout(REDED_LAYOUT_INFORMATION& out) {
  Clear();
  UniqueFd disk;
  int fd = fd_.get();
  // For a partition node the table is read from its whole disk, opened here and closed when the
  // call returns.
  if (target_.block && target_.sys && target_.sys->partition) {
    disk =
        UniqueFd(::open((target_.devDir + "/" + target_.sys->disk).c_str(), O_RDONLY | O_CLOEXEC));
    if (!disk.valid()) return Fail(errno);
    fd = disk.get();
  }
  std::optional<PartitionTable> table = ReadPartitionTable(fd);
  // A table that cannot be read is reported as EIO, and a layout that FillLayout cannot hold is
  // reported as EOVERFLOW.
  if (!table) return Fail(EIO);
  if (!FillLayout(LayoutEntries(*table), table->signature, out)) return Fail(EOVERFLOW);
  return true;
}

}  // namespace kvt::linuxp
