// The volume check, the drive-letter search and the logical-drive list.
#include <memory>

#include "disk/harddrive.h"
#include "disk/inventory.h"

namespace kvt {

namespace {

bool LetterSet(uint32_t mask, int letter) { return (mask >> letter) & 1u; }

// True while a set bit remains at or above `letter`.
bool BitsRemain(uint32_t mask, int letter) { return letter < 32 && (mask >> letter) != 0; }

// A volume record holding a probe's three disk records.
std::unique_ptr<TBigRededInformation> VolumeRecord(int letter, uint32_t type,
                                                   const THardReded& probe) {
  auto record = std::make_unique<TBigRededInformation>();
  record->RootPath = LetterRootPath(letter);
  record->DevicePath = LetterVolumePath(letter);
  record->Kind = type == REDED_REMOVABLE ? dkRemovableVolume : dkFixedVolume;
  record->PartitionInfo = probe.PartitionInfo;
  record->Geometry = probe.Geometry;
  record->Layout = probe.Layout;
  record->DeviceNode = probe.DeviceNode;
  return record;
}

bool SameExtent(const PARTITION_INFORMATION& a, const PARTITION_INFORMATION& b) {
  return a.StartingOffset == b.StartingOffset && a.PartitionLength == b.PartitionLength &&
         a.HiddenSectors == b.HiddenSectors;
}

}  // namespace

bool TUserSystem::VolumeAvailable(const std::string& rootPath) {
  VolumeInformation info;
  return letters_.GetVolumeInformation(rootPath, info);
}

std::optional<std::string> FindVolumeLetter(const InventoryContext& context,
                                            VolumeSnapshot& volumes,
                                            const TBigRededInformation& record, int index,
                                            int64_t diskGeometryBytes) {
  if (index < 0 || index >= MaxLayoutEntries) return std::nullopt;
  const PARTITION_INFORMATION& entry = record.Layout.PartitionEntry[index];
  const uint32_t mask = volumes.Mask();
  for (int letter = 0; letter < LetterCount && BitsRemain(mask, letter); ++letter) {
    if (!LetterSet(mask, letter)) continue;
    // Where both devices are known, the device decides: a volume on another
    // device is not this partition, however alike their extents are (two
    // copies of one disk), and needs no probe.
    const bool byDevice = !record.DeviceNode.empty() && !volumes.Node(letter).empty();
    if (byDevice && volumes.Node(letter) != record.DeviceNode) continue;
    const THardReded* probe = volumes.Listed(letter);
    if (probe == nullptr) continue;
    context.host.PumpEvents();
    if (byDevice ||
        (SameExtent(entry, probe->PartitionInfo) && probe->GeometryBytes == diskGeometryBytes)) {
      return std::string(1, static_cast<char>('A' + letter)) + ":";
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindVolumeLetter(const InventoryContext& context,
                                            const TBigRededInformation& record, int index,
                                            int64_t diskGeometryBytes) {
  VolumeSnapshot volumes(context.storage, context.letters);
  return FindVolumeLetter(context, volumes, record, index, diskGeometryBytes);
}

void FillLogicalRededList(const InventoryContext& context, VolumeSnapshot& volumes,
                          DriveList& list) {
  const uint32_t mask = volumes.Mask();
  for (int letter = 0; letter < LetterCount && BitsRemain(mask, letter); ++letter) {
    if (!LetterSet(mask, letter)) continue;
    const THardReded* probe = volumes.Listed(letter);
    if (probe == nullptr) continue;
    const uint32_t type = volumes.Type(letter);
    const int image = type == REDED_REMOVABLE ? diRemovable : diFixed;
    list.Append(LetterRootPath(letter) + " " + SizeText(probe->TotalBytes), image, nullptr);
    const int added = list.Count() - 1;
    context.host.PumpEvents();
    // The host may have touched the list meanwhile: the entry is found again
    // by its index.
    if (added < list.Count()) list.At(added).Record = VolumeRecord(letter, type, *probe);
  }
}

void FillLogicalRededList(const InventoryContext& context, DriveList& list) {
  VolumeSnapshot volumes(context.storage, context.letters);
  FillLogicalRededList(context, volumes, list);
}

}  // namespace kvt
