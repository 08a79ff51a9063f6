// A short-lived probe of one disk device: its extent, geometry, partition
// layout and size, learnt once at construction.
#pragma once

#include <cstdint>
#include <string>

#include "platform/disk_records.h"
#include "platform/storage.h"

namespace kvt {

class THardReded {
 public:
  // Asks the device at devicePath for its partition information, geometry
  // and layout, each through its own read-only open that is closed again,
  // then derives the sizes. Never fails: what cannot be learnt stays zero
  // and its flag false. No handle stays open afterwards.
  THardReded(IStorage& storage, const std::string& devicePath);

  std::string DevicePath;
  PARTITION_INFORMATION PartitionInfo{};
  bool PartitionInfoValid = false;
  DISK_GEOMETRY Geometry{};
  bool GeometryValid = false;
  REDED_LAYOUT_INFORMATION Layout{};  // all zero when the layout query failed
  // Size in bytes: the partition-information length when it is at least
  // one sector, else GeometryBytes, else 0.
  int64_t TotalBytes = 0;
  // Cylinders x heads x sectors per track x bytes per sector; 0 when the
  // geometry query failed or its product does not fit 64 bits.
  int64_t GeometryBytes = 0;
  // The platform's name of the device the queries reached ("/dev/sdb");
  // empty when the platform names none or two queries reached different
  // devices.
  std::string DeviceNode;

 private:
  void ComputeSizes();
};

}  // namespace kvt
