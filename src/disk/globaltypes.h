// Units, the list record of a drive-list entry, its sector range, and the
// size and partition-type texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk_records.h"

namespace kvt {

inline constexpr uint16_t SectorSize = 512;
inline constexpr int32_t SectorsPerBlock = 128;
inline constexpr int64_t BlockBytes = int64_t{SectorsPerBlock} * SectorSize;  // 65,536

// Kind code of a list record and of an image header; compared as bytes.
enum TRededKind : uint8_t {
  dkPhysicalReded = 0x60,
  dkPartition = 0x62,
  dkFixedVolume = 0x64,
  dkFloppy = 0x70,
  dkRemovableVolume = 0x80,
};

// The record owned by every drive-list entry.
struct TBigRededInformation {
  std::string RootPath;        // "X:\" for volumes and floppies, else empty
  std::string DevicePath;      // raw device path the runs open
  std::string VolumeName;      // "X:" in the drive-letter search's scratch records
  int32_t RededNumber = 0;     // physical drive number; -1 for a floppy; 0 for volumes
  uint8_t Kind = 0;            // TRededKind
  uint8_t PartitionIndex = 0;  // layout entry of a dkPartition record
  PARTITION_INFORMATION PartitionInfo{};
  DISK_GEOMETRY Geometry{};
  REDED_LAYOUT_INFORMATION Layout{};
  int64_t TotalBytes = 0;  // dkFloppy: the probe's size; else 0
  // The platform's device node of what the record designates, as the fill
  // that made the record found it: the disk of a drive, the partition of a
  // partition entry, the volume of a letter ("/dev/sdb2"); empty when the
  // platform names none.
  std::string DeviceNode;
};

// An entry of a layout is in use when both its type and its number are set.
bool EntryInUse(const PARTITION_INFORMATION& entry);

// First sector and the sector just past the area a record designates, in
// 512-byte units.
int64_t StartSector(const TBigRededInformation& record);
int64_t EndSector(const TBigRededInformation& record);

// "%4.2f GBytes " and its siblings, with the given decimal separator.
std::string SizeText(int64_t bytes, std::string_view decimalSeparator = ".");

// "FAT16", "NTFS", "Linux", ... or "n/a".
std::string PartitionTypeName(uint8_t type);

// Progress in percent: 100 * done / total in floating point, truncated
// toward zero and kept within 0..100; 0 when total is not positive.
int Percent(int64_t done, int64_t total);

}  // namespace kvt
