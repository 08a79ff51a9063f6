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

// Calls visit(letter, type, probe) for each letter in use, in order, whose
// volume answers, has a size and is removable or fixed; stops early when
// visit returns true.
template <typename Visit>
void ForEachListedVolume(const InventoryContext& context, Visit visit) {
  TUserSystem system(context.letters);
  const uint32_t mask = context.letters.LogicalDrives();
  for (int letter = 0; letter < LetterCount && BitsRemain(mask, letter); ++letter) {
    if (!LetterSet(mask, letter) || !system.VolumeAvailable(RootPath(letter))) continue;
    const uint32_t type = context.letters.DriveType(RootPath(letter));
    const THardReded probe(context.storage, VolumePath(letter));
    if (probe.TotalBytes == 0 || !IsListedType(type)) continue;
    if (visit(letter, type, probe)) return;
  }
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
  std::optional<std::string> found;
  ForEachListedVolume(context, [&](int letter, uint32_t, const THardReded& probe) {
    context.host.PumpEvents();
    if (!SameExtent(entry, probe.PartitionInfo) || probe.GeometryBytes != diskGeometryBytes) {
      return false;
    }
    found = std::string(1, static_cast<char>('A' + letter)) + ":";
    return true;
  });
  return found;
}

void FillLogicalRededList(const InventoryContext& context, DriveList& list) {
  ForEachListedVolume(context, [&](int letter, uint32_t type, const THardReded& probe) {
    const int image = type == REDED_REMOVABLE ? diRemovable : diFixed;
    auto& entry = list.Append(RootPath(letter) + " " + SizeText(probe.TotalBytes), image, nullptr);
    context.host.PumpEvents();
    entry.Record = VolumeRecord(letter, type, probe);
    return false;
  });
}

}  // namespace kvt
