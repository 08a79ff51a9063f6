// Questions about volumes: the one that will hold an image file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace kvt {

struct TargetVolumeInfo {
  // The file system as the system names it: "FAT32", "FAT", "exFAT",
  // "NTFS", others in upper case ("EXT4", "XFS", ...).
  std::string FileSystemName;
  int64_t FreeBytes = 0;  // free space available to the caller
};

class IVolumes {
 public:
  virtual ~IVolumes() = default;
  // The volume that holds (or will hold) the file at `path`: its file system
  // and free space. `path` need not exist; its folder must.
  virtual Result<TargetVolumeInfo> TargetVolume(const std::string& path) = 0;
};

}  // namespace kvt
