#include "imaging/createchecks.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "disk/globaltypes.h"
#include "imaging/kvttypes.h"

namespace kvt {
namespace {

// The largest zlib stream deflate makes of `bytes` at any level: level 0's
// bound, which stores the data with per-block overhead.
int64_t StreamBound(int64_t bytes) {
  z_stream stream{};
  if (deflateInit(&stream, Z_NO_COMPRESSION) != Z_OK) {
    // Without a deflate state fall back to zlib's documented worst case for
    // stored blocks, with room to spare.
    return bytes + bytes / 32 + 64;
  }
  const auto bound = static_cast<int64_t>(deflateBound(&stream, static_cast<uLong>(bytes)));
  deflateEnd(&stream);
  return bound;
}

}  // namespace

int64_t ImageUpperBound(int64_t sectors, uint32_t partitionStartCount, ImageLayout layout,
                        bool isVirtual) {
  sectors = std::max<int64_t>(sectors, 0);
  if (layout == ImageLayout::Raw) return isVirtual ? 0 : sectors * SectorSize;
  const int64_t fullBlocks = sectors / SectorsPerBlock;
  const int64_t singleBlocks = sectors % SectorsPerBlock;
  const int64_t index = 8 * (fullBlocks + singleBlocks + 1);
  const int64_t start = FirstBlockOffset(partitionStartCount);
  if (isVirtual) return start + index;
  const int64_t blocks =
      fullBlocks * (8 + StreamBound(BlockBytes)) + singleBlocks * (8 + StreamBound(SectorSize));
  return start + blocks + index;
}

bool IsFatFileSystem(std::string_view fileSystemName) {
  std::string upper(fileSystemName);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("FAT") != std::string::npos && upper.find("EXFAT") == std::string::npos;
}

VolumeVerdict JudgeTargetVolume(const Result<TargetVolumeInfo>& volume, int64_t upperBound,
                                ImageLayout layout) {
  if (!volume.ok()) return VolumeVerdict::Accept;
  if (IsFatFileSystem(volume->FileSystemName) && upperBound >= FatFileLimit) {
    return VolumeVerdict::TooLargeForFat;
  }
  if (layout != ImageLayout::Compressed && upperBound > volume->FreeBytes) {
    return VolumeVerdict::NotEnoughSpace;
  }
  return VolumeVerdict::Accept;
}

}  // namespace kvt
