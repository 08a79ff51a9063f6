// The three disk records the platform's disk queries return, kept byte for
// byte in the driver's layout because they are copied whole between probes,
// list records and dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt {

inline constexpr int MaxLayoutEntries = 101;

#pragma pack(push, 8)
struct PARTITION_INFORMATION {
  int64_t StartingOffset;    // bytes from the start of the physical drive
  int64_t PartitionLength;   // bytes
  uint32_t HiddenSectors;    // sectors before the partition, from the table
  uint32_t PartitionNumber;  // 0: entry not in use
  uint8_t PartitionType;     // MBR type byte; 0: empty entry
  uint8_t BootIndicator;
  uint8_t RecognizedPartition;
  uint8_t RewritePartition;
  uint8_t reserved[4];
};

struct DISK_GEOMETRY {
  int64_t Cylinders;
  uint32_t MediaType;
  uint32_t TracksPerCylinder;
  uint32_t SectorsPerTrack;
  uint32_t BytesPerSector;
};

struct REDED_LAYOUT_INFORMATION {
  uint32_t PartitionCount;  // entries the driver filled; never consulted by scans
  uint32_t Signature;
  PARTITION_INFORMATION PartitionEntry[MaxLayoutEntries];
};
#pragma pack(pop)

static_assert(sizeof(PARTITION_INFORMATION) == 32);
static_assert(offsetof(PARTITION_INFORMATION, PartitionType) == 24);
static_assert(sizeof(DISK_GEOMETRY) == 24);
static_assert(sizeof(REDED_LAYOUT_INFORMATION) == 3240);

// Media type codes the geometry query reports.
inline constexpr uint32_t RemovableMedia = 11;
inline constexpr uint32_t FixedMedia = 12;

}  // namespace kvt
