// The thin layer over libblkid: partition tables and file system
// signatures of an open descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/layoutentries.h"

namespace kvt::linuxp {

struct PartitionTable {
  std::string type;  // "dos", "gpt"; empty when there is no table
  uint32_t signature = 0;
  std::vector<RawPartition> partitions;  // in table order
};

// The partition table of the disk or image file open on fd. A medium
// without a table gives an empty table; nothing when the medium cannot be
// read. GPT "Microsoft basic data" entries get the FAT variant of their
// file system in fsVersion.
std::optional<PartitionTable> ReadPartitionTable(int fd);

struct FsInfo {
  std::string type;     // "ext4", "vfat", ...
  std::string version;  // "FAT32", "1.0", ... may be empty
  std::string usage;    // "filesystem", "raid", "crypto", "other"
  std::string label;    // the volume label, may be empty
};

// The file system signature in the byte range [offset, offset + size) of
// fd (size 0: to the end); nothing when none is recognised.
std::optional<FsInfo> ProbeFilesystem(int fd, int64_t offset = 0, int64_t size = 0);

}  // namespace kvt::linuxp
