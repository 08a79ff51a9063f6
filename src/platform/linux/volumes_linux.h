// The image target's volume on Linux: the mount holding a path (from
// /proc/self/mountinfo), its file system named as the system names it, and
// its free space (statvfs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/volumes.h"

namespace kvt::linuxp {

// One line of /proc/self/mountinfo, the fields the volume query needs.
struct MountEntry {
  std::string mountPoint;  // unescaped ("\040" is a blank)
  std::string fsType;      // "ext4", "vfat", "fuse.sshfs", ...
  std::string source;      // "/dev/sdb1", "tmpfs", ...
  std::string devno;       // "major:minor" of the mounted device, e.g. "7:1"
};

// Turns the octal escapes of a mountinfo field ("\040", "\011", "\012",
// "\134") back into their characters; other text is kept as it is.
std::string UnescapeMountField(std::string_view field);

// The entries of a mountinfo text in its order (the order of mounting).
// Lines that lack the " - " separator or a field are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount holding the absolute, canonical folder: the longest mount point
// that is the folder or one of its ancestors; among mounts on the same
// point the last one, which hides the others. nullptr when none matches.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view folder);

// The system's name of a file system type: "vfat" is "FAT32", or "FAT" when
// fatVersion is "FAT12" or "FAT16"; "exfat" is "exFAT"; "ntfs", "ntfs3" and
// "fuseblk" holding NTFS are "NTFS"; others in upper case.
std::string SystemFileSystemName(std::string_view fsType, std::string_view fatVersion = {});

class LinuxVolumes final : public IVolumes {
 public:
  // mountInfoPath: the mount table to read (tests may hand in another).
  explicit LinuxVolumes(std::string mountInfoPath = "/proc/self/mountinfo");
  Result<TargetVolumeInfo> TargetVolume(const std::string& path) override;

 private:
  std::string mountInfoPath_;
};

}  // namespace kvt::linuxp
