// The click handlers of the drive, partition and logical-drive lists. They
// make the check boxes of each list behave like one radio group, keep a
// drive and a partition from being ticked together, refill the partition
// list whenever a drive is clicked, and in the clone wizard refuse ticks
// that cannot be a destination for the source already chosen.
//
// Each handler takes one whole click and does what the list itself does
// with it before applying its rules: a click on an entry selects and
// focuses it, and a click on its check box toggles its tick. A view that
// forwards clicks here therefore must not toggle or select on its own.
// A click on a disabled list, in an empty area (ListClick::Entry is
// DriveList::None) or naming no existing entry changes nothing.
#pragma once

#include "disk/drivelist.h"
#include "disk/inventory.h"

namespace kvt {

// One mouse click on a list.
struct ListClick {
  int Entry = DriveList::None;  // the entry under the cursor, or None
  bool CheckBoxHit = false;     // on the entry's check box, not its picture or caption
};

// Drive list of the create-image and clone wizards. Refills
// `partitionList` with the selected drive's partitions, all ticked when
// the clicked drive is ticked, else none; with a partition as clone
// source the clicked drive is unticked again and the partitions stay
// unticked.
void CI_HDDListViewClick(const InventoryContext& context, DriveList& hddList,
                         DriveList& partitionList, const ListClick& click);

// Partition list of the create-image and clone wizards. A check-box hit
// leaves at most this partition ticked and unticks every drive; with a
// whole drive as clone source the partition is unticked again.
void CI_PartitionListViewClick(const TCloneSource& clone, DriveList& partitionList,
                               DriveList& hddList, const ListClick& click);

// Logical-drive list of the create-image wizard: a check-box hit leaves at
// most this entry ticked.
void CI_LogicalDrivesListViewClick(DriveList& logicalList, const ListClick& click);

// Drive list of the restore wizard: as CI_HDDListViewClick without the
// clone rule.
void RI_HDDListViewClick(const InventoryContext& context, DriveList& hddList,
                         DriveList& partitionList, const ListClick& click);

// Partition list of the restore wizard: as CI_PartitionListViewClick
// without the clone rule.
void RI_PartitionListViewClick(DriveList& partitionList, DriveList& hddList,
                               const ListClick& click);

}  // namespace kvt
