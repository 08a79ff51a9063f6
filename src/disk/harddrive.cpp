#include "disk/harddrive.h"

#include "disk/globaltypes.h"

namespace kvt {

namespace {

// The nodes the opens of one probe reached: the first one, and whether a
// later open reached another.
struct NodesSeen {
  std::string first;
  bool opened = false;
  bool differ = false;
  void Note(const std::string& node) {
    if (!opened) first = node;
    differ = differ || (opened && node != first);
    opened = true;
  }
};

// Opens the device for reading, runs one query on the handle and closes it.
// False when the open or the query fails.
template <class Query>
bool AskDevice(IStorage& storage, const std::string& path, NodesSeen& nodes, Query query) {
  auto handle = storage.Open(path, OpenRequest{Access::Read, Disposition::OpenExisting});
  if (!handle.ok() || !handle.value()) return false;
  nodes.Note(handle.value()->DeviceNode());
  return query(*handle.value());
}

// The product of the geometry's four factors, or 0 when one is negative or
// the product overflows.
int64_t GeometryProduct(const DISK_GEOMETRY& g) {
  int64_t bytes = g.Cylinders;
  if (bytes < 0 || __builtin_mul_overflow(bytes, int64_t{g.TracksPerCylinder}, &bytes) ||
      __builtin_mul_overflow(bytes, int64_t{g.SectorsPerTrack}, &bytes) ||
      __builtin_mul_overflow(bytes, int64_t{g.BytesPerSector}, &bytes)) {
    return 0;
  }
  return bytes;
}

}  // namespace

THardReded::THardReded(IStorage& storage, const std::string& devicePath) : DevicePath(devicePath) {
  NodesSeen nodes;
  PARTITION_INFORMATION info{};
  PartitionInfoValid =
      AskDevice(storage, devicePath, nodes, [&](IHandle& h) { return h.QueryPartitionInfo(info); });
  if (PartitionInfoValid) PartitionInfo = info;

  DISK_GEOMETRY geometry{};
  GeometryValid =
      AskDevice(storage, devicePath, nodes, [&](IHandle& h) { return h.QueryGeometry(geometry); });
  if (GeometryValid) Geometry = geometry;

  // Entries the driver leaves alone must read as not in use.
  REDED_LAYOUT_INFORMATION layout{};
  if (AskDevice(storage, devicePath, nodes, [&](IHandle& h) { return h.QueryLayout(layout); })) {
    Layout = layout;
  }
  if (!nodes.differ) DeviceNode = nodes.first;
  ComputeSizes();
}

void THardReded::ComputeSizes() {
  if (GeometryValid) {
    GeometryBytes = GeometryProduct(Geometry);
    TotalBytes = GeometryBytes;
  }
  if (PartitionInfoValid && PartitionInfo.PartitionLength / SectorSize > 0) {
    TotalBytes = PartitionInfo.PartitionLength;
  }
}

}  // namespace kvt
