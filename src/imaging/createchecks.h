// The checks the create run makes on the image's target volume before it
// creates the file: a FAT volume cannot hold a file of 4 GiB or more, and an
// image of known size must fit into the free space.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/result.h"
#include "platform/volumes.h"

namespace kvt {

// The largest file a FAT12/16/32 volume holds is one byte short of this.
inline constexpr int64_t FatFileLimit = int64_t{4'194'304} * 1024;

enum class ImageLayout {
  Compressed,  // framed zlib blocks; the size depends on the data
  Stored,      // framed blocks at level 0 ("None"): the size is known
  Raw,         // the sector data alone
};

// What an image of `sectors` 512-byte sectors puts into its file at most,
// in bytes. Compressed and stored: header, partition starts, per block its
// length field and the worst-case zlib stream of its size, and the index
// table. Raw: the data. In virtual mode only the header, the starts and the
// index table reach the file (nothing for raw). Negative counts are 0.
int64_t ImageUpperBound(int64_t sectors, uint32_t partitionStartCount, ImageLayout layout,
                        bool isVirtual);

// True for the names of FAT12, FAT16 and FAT32 volumes; exFAT is not one.
bool IsFatFileSystem(std::string_view fileSystemName);

enum class VolumeVerdict {
  Accept,
  TooLargeForFat,  // the image's upper bound is 4 GiB or more on FAT
  NotEnoughSpace,  // a stored or raw image is larger than the free space
};

// The verdict on the target volume for an image whose upper bound is
// `upperBound` bytes. A compressed image is not judged by free space: its
// size is not known in advance, and the run handles a full volume when it
// meets it. A volume that could not be queried is accepted for the same
// reason: the run reports any write that then fails.
VolumeVerdict JudgeTargetVolume(const Result<TargetVolumeInfo>& volume, int64_t upperBound,
                                ImageLayout layout);

}  // namespace kvt
