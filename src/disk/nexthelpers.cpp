/*
 * Finds the entry a Next step acts on and builds the text that names a record, with drive and
 * partition texts led by the model that DiskModel reads through IWmi.
 */
#include "disk/nexthelpers.h"

#include "disk/magwmi.h"

namespace kvt {

const DriveListEntry* FindCheckedEntry(std::initializer_list<const DriveList*> lists) {
  for (const DriveList* list : lists) {
    if (list == nullptr) continue;
    for (int i = 0; i < list->Count(); ++i) {
      const DriveListEntry& entry = list->At(i);
      // The first ticked entry ends the search even when it has no record, so a later list is not
      // consulted.
      if (entry.Checked) return entry.Record ? &entry : nullptr;
    }
  }
  return nullptr;
}

namespace {

std::string PartitionDescription(IWmi& wmi, const TBigRededInformation& record) {
  // An index past the layout names no entry; it reads as an empty one.
  const PARTITION_INFORMATION entry = record.PartitionIndex < MaxLayoutEntries
                                          ? record.Layout.PartitionEntry[record.PartitionIndex]
                                          : PARTITION_INFORMATION{};
  // An out-of-range index thus yields partition number 0 and the size text of 0 bytes.
  return DiskModel(wmi, record.RededNumber) +
         "; Partition: " + std::to_string(entry.PartitionNumber) +
         ";\r\nType: " + PartitionTypeName(entry.PartitionType) +
         "; Size: " + SizeText(entry.PartitionLength);
}

}  // namespace

std::string EntryDescription(IWmi& wmi, const TBigRededInformation& record) {
  switch (record.Kind) {
    case dkPartition:
      return PartitionDescription(wmi, record);
    case dkFloppy:
      return "Floppy " + SizeText(record.TotalBytes);
    case dkPhysicalReded:
      // A drive's size is its partition-information length, as in the drive list caption.
      return DiskModel(wmi, record.RededNumber) + " " +
             SizeText(record.PartitionInfo.PartitionLength);
    case dkFixedVolume:
    case dkRemovableVolume:
      return record.RootPath + " " + SizeText(record.PartitionInfo.PartitionLength);
    default:
      return std::string();
  }
}

}  // namespace kvt
