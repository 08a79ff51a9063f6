// Pure rules for the drive-letter questions: the letter mask, the letter
// of a root path, the volume information a file system probe gives, and
// the mount point of a device in the mount table. Nothing here touches the
// system; drives_linux.cpp gathers the inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drives.h"
#include "platform/linux/blkidprobe.h"
#include "platform/linux/volumes_linux.h"

namespace kvt::linuxp {

// Bit mask of the letters, bit 0 = A:. Letters outside A to Z are ignored.
uint32_t LetterMask(const std::vector<std::pair<char, std::string>>& letters);

// The letter ('A' to 'Z', upper case) of a root path "x:\" or "x:", or 0.
char RootPathLetter(std::string_view rootPath);

// The volume information of a probed device: its label and its file system
// named as the system names it. Nothing when no file system was recognised
// or the signature is not one (swap, RAID member, LVM, encrypted).
std::optional<VolumeInformation> VolumeFromProbe(const std::optional<FsInfo>& probed);

// Where the device with the given "major:minor" (or, when the mount table
// names no device numbers that match, the given node as mount source) is
// mounted: the first such mount in mount order, empty when none.
std::string MountPointOf(const std::vector<MountEntry>& mounts, std::string_view devno,
                         std::string_view node);

}  // namespace kvt::linuxp
