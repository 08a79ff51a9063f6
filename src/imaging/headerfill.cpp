/*
 * Fills the image header for a chosen source range. Partitions, floppies and logical volumes get a
 * single partition start. Every other kind is recorded as a physical drive, and the drive is
 * probed again to list the partitions that fit inside the range.
 */
#include "imaging/headerfill.h"

#include "disk/harddrive.h"

namespace kvt {

namespace {

// Partition starts and valid end of a whole drive from a fresh probe.
void ScanDrive(IStorage& storage, const std::string& devicePath, int64_t end, TKVTHeader& header,
               const std::function<void()>& pumpEvents) {
  // This reset overrides the end set by the caller, so a drive that cannot be probed ends with
  // valid end 0 and no partition starts.
  header.ValidEndSector = 0;
  header.PartitionStarts.clear();
  THardReded probe(storage, devicePath);
  if (probe.GeometryValid && probe.PartitionInfoValid) {
    for (const PARTITION_INFORMATION& entry : probe.Layout.PartitionEntry) {
      if (!EntryInUse(entry)) continue;
      // The layout gives offsets and lengths in bytes; dividing by SectorSize turns them into
      // sector numbers.
      const int64_t partStart = entry.StartingOffset / SectorSize;
      const int64_t partEnd = partStart + entry.PartitionLength / SectorSize;
      // For example, with an end of 1000, a partition that starts at 800 and is 300 sectors long
      // ends at 1100 and is skipped. The valid end is the largest end among the entries kept.
      if (partEnd > end) continue;  // reaches past the drive's range
      header.PartitionStarts.push_back(partStart);
      if (partEnd > header.ValidEndSector) header.ValidEndSector = partEnd;
      if (pumpEvents) pumpEvents();
    }
  }
  // The count is taken from the vector, so it is 0 when nothing was kept.
  header.PartitionStartCount = static_cast<uint32_t>(header.PartitionStarts.size());
}

}  // namespace

TKVTHeader FillCreateHeader(IStorage& storage, const std::string& devicePath, uint8_t kind,
                            int64_t start, int64_t end, const std::function<void()>& pumpEvents) {
  TKVTHeader header;
  header.SectorCount = end - start;
  header.FirstSector = start;
  header.ValidEndSector = end;
  switch (kind) {
    case dkPartition:
      header.SourceKind = dkPartition;
      header.PartitionStarts = {start};
      break;
    case dkFloppy:
      // A floppy's range starts at 0; its count is its end.
      header.SourceKind = dkFloppy;
      // Here `start` is ignored, and the sector count becomes the end itself.
      header.SectorCount = end;
      header.FirstSector = 0;
      header.PartitionStarts = {0};
      break;
    case dkFixedVolume:
    case dkRemovableVolume:
      header.SourceKind = kind;
      header.PartitionStarts = {0};
      break;
    default:
      header.SourceKind = dkPhysicalReded;
      ScanDrive(storage, devicePath, end, header, pumpEvents);
      // This returns early because ScanDrive has already set the count; the shared line below
      // would otherwise overwrite it with 1.
      return header;
  }
  header.PartitionStartCount = 1;
  return header;
}

TKVTHeader FillCreateHeader(IStorage& storage, const TBigRededInformation& record,
                            const std::function<void()>& pumpEvents) {
  return FillCreateHeader(storage, record.DevicePath, record.Kind, StartSector(record),
                          EndSector(record), pumpEvents);
}

}  // namespace kvt
