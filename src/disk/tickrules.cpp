#include "disk/tickrules.h"

namespace kvt {

namespace {

// What the list does with a click before any handler rule: the entry hit
// becomes selected and focused, and a check-box hit toggles its tick.
// False when the click does not reach an entry of an enabled list, so the
// handler has nothing to do.
bool TakeClick(DriveList& list, const ListClick& click) {
  if (!list.Enabled() || click.Entry < 0 || click.Entry >= list.Count()) return false;
  list.SetSelected(click.Entry);
  list.SetFocused(click.Entry);
  DriveListEntry& entry = list.At(click.Entry);
  if (click.CheckBoxHit) entry.Checked = !entry.Checked;
  return true;
}

// Leaves entry `index` the only entry of the list that may be ticked,
// keeping the tick the click gave it, and makes it selected and focused.
void RadioTick(DriveList& list, int index) {
  const bool checked = list.At(index).Checked;
  list.CheckAll(false);
  list.SetSelected(index);
  list.SetFocused(index);
  list.At(index).Checked = checked;
}

// Rebuilds the partition list for the drive selected in hddList. The
// drive list takes no clicks meanwhile, since the fill pumps events.
void RefreshPartitions(const InventoryContext& context, DriveList& hddList,
                       DriveList& partitionList) {
  partitionList.Clear();
  hddList.SetEnabled(false);
  FillPartitionList(context, hddList, partitionList);
  hddList.SetEnabled(true);
}

// The shared drive-list rules. With `refuseDriveTick` (a partition is the
// clone source) the clicked drive is unticked after the refresh and the
// partitions keep the fill's unticked state; otherwise they follow the
// clicked drive's tick.
void DriveClick(const InventoryContext& context, DriveList& hddList, DriveList& partitionList,
                const ListClick& click, bool refuseDriveTick) {
  if (!TakeClick(hddList, click)) return;
  if (click.CheckBoxHit) RadioTick(hddList, click.Entry);
  if (hddList.SelectedEntry() != nullptr) RefreshPartitions(context, hddList, partitionList);
  // Events pumped during the fill may have refilled the drive list.
  if (click.Entry >= hddList.Count()) return;
  if (refuseDriveTick) {
    hddList.At(click.Entry).Checked = false;
  } else if (hddList.SelectedEntry() != nullptr) {
    partitionList.CheckAll(hddList.At(click.Entry).Checked);
  }
}

// The shared partition-list rules; true when the click ticked or unticked
// a partition (only check-box hits do).
bool PartitionClick(DriveList& partitionList, DriveList& hddList, const ListClick& click) {
  if (!TakeClick(partitionList, click) || !click.CheckBoxHit) return false;
  RadioTick(partitionList, click.Entry);
  hddList.CheckAll(false);
  return true;
}

}  // namespace

void CI_HDDListViewClick(const InventoryContext& context, DriveList& hddList,
                         DriveList& partitionList, const ListClick& click) {
  DriveClick(context, hddList, partitionList, click, context.clone.Source.Kind == dkPartition);
}

void CI_PartitionListViewClick(const TCloneSource& clone, DriveList& partitionList,
                               DriveList& hddList, const ListClick& click) {
  if (PartitionClick(partitionList, hddList, click) && clone.Source.Kind == dkPhysicalReded) {
    partitionList.At(click.Entry).Checked = false;
  }
}

void CI_LogicalDrivesListViewClick(DriveList& logicalList, const ListClick& click) {
  if (TakeClick(logicalList, click) && click.CheckBoxHit) RadioTick(logicalList, click.Entry);
}

void RI_HDDListViewClick(const InventoryContext& context, DriveList& hddList,
                         DriveList& partitionList, const ListClick& click) {
  DriveClick(context, hddList, partitionList, click, false);
}

void RI_PartitionListViewClick(DriveList& partitionList, DriveList& hddList,
                               const ListClick& click) {
  PartitionClick(partitionList, hddList, click);
}

}  // namespace kvt
