// The builders of the drive, partition and logical-drive lists: which
// devices are probed and in which order, which are left out, and each
// entry's caption, image and record. Every fill probes afresh; nothing is
// cached between fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "disk/clonesource.h"
#include "disk/drivelist.h"
#include "disk/globaltypes.h"
#include "disk/listhost.h"
#include "disk/volumesnapshot.h"
#include "platform/drives.h"
#include "platform/storage.h"
#include "platform/wmi.h"

namespace kvt {

// Highest physical drive number a fill probes.
inline constexpr int MaxPhysicalReded = 24;

// The box shown when a fill finds no physical drive (strSVISTA and
// strSVISTATitle in the active language).
struct InventoryTexts {
  std::string NoDriveText;
  std::string NoDriveTitle;
};

// Everything a fill reads: the devices, their letters and properties, the
// window it pumps, and the clone wizard's source, whose entry is left out.
struct InventoryContext {
  IStorage& storage;
  IDriveLetters& letters;
  IWmi& wmi;
  IListHost& host;
  const TCloneSource& clone;
  InventoryTexts texts;
};

// "\\.\PhysicalReded" + n.
std::string PhysicalRededPath(int rededNumber);

// Whether a volume is usable: its information can be read, so a medium is
// present and its file system is recognised.
class TUserSystem {
 public:
  explicit TUserSystem(IDriveLetters& letters) : letters_(letters) {}
  bool VolumeAvailable(const std::string& rootPath);

 private:
  IDriveLetters& letters_;
};

// The image of a physical drive or partition on drive n: diUsb when its
// interface type is known to be "USB", diFixed otherwise.
int InterfaceImage(IWmi& wmi, int rededNumber);

// Every fill below is one fill with a volume snapshot of its own. The
// overloads that take a snapshot answer the letter and volume questions
// from it instead, so that lists filled together (kvtimg list) ask about
// each volume once.

// Appends the floppies with a medium, then physical drives 0 to 24, to
// `list` (which the caller clears). Shows the no-drive box once when
// letters from C: exist but no physical drive could be listed.
void FillPhysicalRededList(const InventoryContext& context, DriveList& list);
void FillPhysicalRededList(const InventoryContext& context, VolumeSnapshot& volumes,
                           DriveList& list);

// Appends to `partitionList` (which the caller clears) the partitions of
// the drive selected in `rededList`; nothing when none is selected or the
// drive cannot be probed. The caller disables `rededList` meanwhile.
void FillPartitionList(const InventoryContext& context, const DriveList& rededList,
                       DriveList& partitionList);
void FillPartitionList(const InventoryContext& context, VolumeSnapshot& volumes,
                       const DriveList& rededList, DriveList& partitionList);

// The drive letter ("C:") of the volume that is layout entry `index` of
// `record.Layout` on a disk whose geometry spans `diskGeometryBytes`;
// nullopt when no letter's volume matches (or index is out of range). When
// record.DeviceNode names the entry's partition device, a letter whose
// volume device the platform names is that partition exactly when it is
// that device; otherwise extent and disk geometry decide. The first
// matching letter in letter order wins.
std::optional<std::string> FindVolumeLetter(const InventoryContext& context,
                                            const TBigRededInformation& record, int index,
                                            int64_t diskGeometryBytes);
std::optional<std::string> FindVolumeLetter(const InventoryContext& context,
                                            VolumeSnapshot& volumes,
                                            const TBigRededInformation& record, int index,
                                            int64_t diskGeometryBytes);

// Appends the available fixed and removable volumes to `list` (which the
// caller clears), in letter order.
void FillLogicalRededList(const InventoryContext& context, DriveList& list);
void FillLogicalRededList(const InventoryContext& context, VolumeSnapshot& volumes,
                          DriveList& list);

}  // namespace kvt
