// The drive list (floppies, then physical drives) and the partition list
// of the selected drive.
#include <memory>

#include "disk/harddrive.h"
#include "disk/inventory.h"
#include "disk/magwmi.h"

namespace kvt {

namespace {

constexpr uint32_t FloppyLetters = 0x3;  // A: and B:

// The probe's three disk records copied into a new record.
std::unique_ptr<TBigRededInformation> ProbeRecord(const THardReded& probe, int32_t rededNumber,
                                                  uint8_t kind) {
  auto record = std::make_unique<TBigRededInformation>();
  record->DevicePath = probe.DevicePath;
  record->RededNumber = rededNumber;
  record->Kind = kind;
  record->PartitionInfo = probe.PartitionInfo;
  record->Geometry = probe.Geometry;
  record->Layout = probe.Layout;
  record->DeviceNode = probe.DeviceNode;
  return record;
}

void AddFloppy(const InventoryContext& context, VolumeSnapshot& volumes, DriveList& list,
               int letter) {
  if (!volumes.Available(letter)) return;  // no medium
  const std::string rootPath = LetterRootPath(letter);
  const THardReded& probe = volumes.Probe(letter);
  if (!probe.GeometryValid) return;
  const CloneRange& source = context.clone.Source;
  if (source.StartSector == 0 && source.EndSector == probe.TotalBytes / SectorSize) return;
  auto record = ProbeRecord(probe, -1, dkFloppy);
  record->DevicePath = LetterVolumePath(letter);
  record->RootPath = rootPath;
  record->TotalBytes = probe.TotalBytes;
  list.Append(rootPath + " " + SizeText(probe.TotalBytes), diFloppy, std::move(record));
  context.host.PumpEvents();
}

bool IsCloneSourceDrive(const CloneRange& source, const THardReded& probe) {
  const int64_t start = probe.PartitionInfo.StartingOffset / SectorSize;
  return source.Kind == dkPhysicalReded && source.DevicePath == probe.DevicePath &&
         source.StartSector == start &&
         source.EndSector == start + probe.PartitionInfo.PartitionLength / SectorSize;
}

// The device node of layout entry i of the probed drive, when the platform
// names the drive's device and a partition device for the entry.
std::string EntryNode(const InventoryContext& context, const THardReded& probe, int i) {
  if (probe.DeviceNode.empty()) return {};
  const auto number = static_cast<int>(probe.Layout.PartitionEntry[i].PartitionNumber);
  return context.letters.PartitionNode(probe.DeviceNode, number);
}

// A record of layout entry i of the probed drive n.
std::unique_ptr<TBigRededInformation> PartitionRecord(const InventoryContext& context,
                                                      const THardReded& probe, int rededNumber,
                                                      int i) {
  auto record = ProbeRecord(probe, rededNumber, dkPartition);
  record->PartitionIndex = static_cast<uint8_t>(i);
  record->DeviceNode = EntryNode(context, probe, i);
  return record;
}

// "C: D: " for the volumes on the probed drive's partitions, in layout
// order; empty when none has a letter.
std::string DriveLetters(const InventoryContext& context, VolumeSnapshot& volumes,
                         const THardReded& probe, int rededNumber) {
  std::string letters;
  if (!probe.PartitionInfoValid) return letters;
  for (int i = 0; i < MaxLayoutEntries; ++i) {
    if (!EntryInUse(probe.Layout.PartitionEntry[i])) continue;
    const auto scratch = PartitionRecord(context, probe, rededNumber, i);
    if (auto letter = FindVolumeLetter(context, volumes, *scratch, i, probe.GeometryBytes)) {
      letters += *letter + " ";
    }
    context.host.PumpEvents();
  }
  return letters;
}

// Lists physical drive n unless it is absent, empty or the clone source.
// True when it was listed.
bool AddPhysicalReded(const InventoryContext& context, VolumeSnapshot& volumes, DriveList& list,
                      int rededNumber) {
  const THardReded probe(context.storage, PhysicalRededPath(rededNumber));
  if (!probe.GeometryValid || probe.PartitionInfo.PartitionLength == 0) return false;
  if (IsCloneSourceDrive(context.clone.Source, probe)) return false;
  const std::string caption =
      DiskModel(context.wmi, rededNumber) + " " + SizeText(probe.PartitionInfo.PartitionLength);
  const int image = InterfaceImage(context.wmi, rededNumber);
  list.Append(caption, image, ProbeRecord(probe, rededNumber, dkPhysicalReded));
  const int added = list.Count() - 1;
  context.host.PumpEvents();
  const std::string letters = DriveLetters(context, volumes, probe, rededNumber);
  // The host may have touched the list while events were pumped; the entry
  // is looked up again by its index.
  if (!letters.empty() && added < list.Count()) {
    list.At(added).Caption = "[ " + letters + " ] " + caption;
  }
  context.host.PumpEvents();
  return true;
}

// The partition list caption of layout entry `entry` on drive n.
std::string PartitionCaption(IWmi& wmi, int rededNumber, const PARTITION_INFORMATION& entry) {
  return DiskModel(wmi, rededNumber) + "; Partition: " + std::to_string(entry.PartitionNumber) +
         "; Type: " + PartitionTypeName(entry.PartitionType) +
         "; Size: " + SizeText(entry.PartitionLength);
}

}  // namespace

std::string PhysicalRededPath(int rededNumber) {
  return "\\\\.\\PhysicalReded" + std::to_string(rededNumber);
}

int InterfaceImage(IWmi& wmi, int rededNumber) {
  std::string type;
  const int32_t result =
      QueryDiskProperty(wmi, InterfaceTypeQuery(rededNumber), "InterfaceType", type);
  return result == 1 && type == "USB" ? diUsb : diFixed;
}

void FillPhysicalRededList(const InventoryContext& context, VolumeSnapshot& volumes,
                           DriveList& list) {
  // The probes below learn the media the user will see in the list.
  context.storage.ForgetMedia();
  int listed = 0;
  const uint32_t mask = volumes.Mask();
  for (int letter : {0, 1}) {  // A: and B:
    if (mask & (1u << letter)) AddFloppy(context, volumes, list, letter);
  }
  context.host.PumpEvents();
  if ((mask & ~FloppyLetters) == 0) return;
  for (int n = 0; n <= MaxPhysicalReded; ++n) {
    if (AddPhysicalReded(context, volumes, list, n)) ++listed;
  }
  if (listed == 0) {
    context.host.ShowInformation(context.texts.NoDriveTitle, context.texts.NoDriveText);
  }
  context.host.PumpEvents();
}

void FillPhysicalRededList(const InventoryContext& context, DriveList& list) {
  VolumeSnapshot volumes(context.storage, context.letters);
  FillPhysicalRededList(context, volumes, list);
}

void FillPartitionList(const InventoryContext& context, VolumeSnapshot& volumes,
                       const DriveList& rededList, DriveList& partitionList) {
  const DriveListEntry* drive = rededList.SelectedEntry();
  if (drive == nullptr || drive->Record == nullptr) return;
  const TBigRededInformation& driveRecord = *drive->Record;
  const int32_t rededNumber = driveRecord.RededNumber;
  const int64_t diskEnd = driveRecord.PartitionInfo.StartingOffset / SectorSize +
                          driveRecord.PartitionInfo.PartitionLength / SectorSize;
  const THardReded probe(context.storage, PhysicalRededPath(rededNumber));
  if (!probe.GeometryValid || !probe.PartitionInfoValid) return;
  const CloneRange& source = context.clone.Source;
  for (int i = 0; i < MaxLayoutEntries; ++i) {
    const PARTITION_INFORMATION& entry = probe.Layout.PartitionEntry[i];
    if (!EntryInUse(entry)) continue;
    // A table entry with a negative extent designates nothing that can be read.
    if (entry.StartingOffset < 0 || entry.PartitionLength < 0) continue;
    const int64_t start = entry.StartingOffset / SectorSize;
    const int64_t end = start + entry.PartitionLength / SectorSize;
    if (end > diskEnd) continue;
    if (start == source.StartSector && end == source.EndSector) continue;
    const int image = InterfaceImage(context.wmi, rededNumber);
    std::string caption = PartitionCaption(context.wmi, rededNumber, entry);
    auto record = PartitionRecord(context, probe, rededNumber, i);
    if (auto letter = FindVolumeLetter(context, volumes, *record, i, probe.GeometryBytes)) {
      caption = "[ " + *letter + " ] " + caption;
    }
    partitionList.Append(std::move(caption), image, std::move(record));
    context.host.PumpEvents();
  }
  context.host.PumpEvents();
}

void FillPartitionList(const InventoryContext& context, const DriveList& rededList,
                       DriveList& partitionList) {
  VolumeSnapshot volumes(context.storage, context.letters);
  FillPartitionList(context, volumes, rededList, partitionList);
}

}  // namespace kvt
