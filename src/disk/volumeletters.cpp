// The volume check, the drive-letter search and the logical-drive list.
#include <memory>

#include "disk/harddrive.h"
#include "disk/inventory.h"

namespace kvt {

namespace {

constexpr int LetterCount = 26;

bool LetterSet(uint32_t mask, int letter) { return (mask >> letter) & 1u; }

// True while a set bit remains at or above `letter`.
bool BitsRemain(uint32_t mask, int letter) { return letter < 32 && (mask >> letter) != 0; }

std::string RootPath(int letter) { return std::string(1, static_cast<char>('A' + letter)) + ":\\"; }

std::string VolumePath(int letter) {
  return "\\\\.\\" + std::string(1, static_cast<char>('A' + letter)) + ":";
}

bool IsListedType(uint32_t type) { return type == REDED_REMOVABLE || type == REDED_FIXED; }

// A volume record holding a probe's three disk records.
std::unique_ptr<TBigRededInformation> VolumeRecord(int letter, uint32_t type,
                                                   const THardReded& probe) {
  auto record = std::make_unique<TBigRededInformation>();
  record->RootPath = RootPath(letter);
  record->DevicePath = VolumePath(letter);
  record->Kind = type == REDED_REMOVABLE ? dkRemovableVolume : dkFixedVolume;
  record->PartitionInfo = probe.PartitionInfo;
  record->Geometry = probe.Geometry;
  record->Layout = probe.Layout;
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
                                            const TBigRededInformation& record, int index,
                                            int64_t diskGeometryBytes) {
  if (index < 0 || index >= MaxLayoutEntries) return std::nullopt;
  const PARTITION_INFORMATION& entry = record.Layout.PartitionEntry[index];
  TUserSystem system(context.letters);
  const uint32_t mask = context.letters.LogicalDrives();
  for (int letter = 0; letter < LetterCount && BitsRemain(mask, letter); ++letter) {
    if (!LetterSet(mask, letter) || !system.VolumeAvailable(RootPath(letter))) continue;
    const uint32_t type = context.letters.DriveType(RootPath(letter));
    const THardReded probe(context.storage, VolumePath(letter));
    if (probe.TotalBytes == 0 || !IsListedType(type)) continue;
    context.host.PumpEvents();
    if (SameExtent(entry, probe.PartitionInfo) && probe.GeometryBytes == diskGeometryBytes) {
      return std::string(1, static_cast<char>('A' + letter)) + ":";
    }
  }
  return std::nullopt;
}

void FillLogicalRededList(const InventoryContext& context, DriveList& list) {
  TUserSystem system(context.letters);
  const uint32_t mask = context.letters.LogicalDrives();
  for (int letter = 0; letter < LetterCount && BitsRemain(mask, letter); ++letter) {
    if (!LetterSet(mask, letter) || !system.VolumeAvailable(RootPath(letter))) continue;
    const uint32_t type = context.letters.DriveType(RootPath(letter));
    const THardReded probe(context.storage, VolumePath(letter));
    if (probe.TotalBytes == 0 || !IsListedType(type)) continue;
    const int image = type == REDED_REMOVABLE ? diRemovable : diFixed;
    auto& entry = list.Append(RootPath(letter) + " " + SizeText(probe.TotalBytes), image, nullptr);
    context.host.PumpEvents();
    entry.Record = VolumeRecord(letter, type, probe);
  }
}

}  // namespace kvt
