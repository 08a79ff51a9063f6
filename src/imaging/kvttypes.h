// The image header, its 65-byte little-endian form, and the block sizing
// rule shared by the create, restore and clone runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "disk/globaltypes.h"
#include "platform/result.h"

namespace kvt {

// Bytes of the stored header.
inline constexpr int64_t HeaderSize = 65;
// The first eight bytes of every compressed image.
inline constexpr std::string_view KVTMagic = "KVTImage";
// A layout has at most 101 entries, so no image lists more partition starts.
inline constexpr uint32_t MaxPartitionStarts = 101;

// The image header. Only the fields up to SourceKind are stored (65 bytes,
// little-endian, no padding); PartitionStarts follows them in the file,
// PartitionStartCount int64 entries.
struct TKVTHeader {
  std::array<char, 8> Magic = {'K', 'V', 'T', 'I', 'm', 'a', 'g', 'e'};
  uint32_t HeaderSize = static_cast<uint32_t>(kvt::HeaderSize);
  int64_t SectorCount = 0;
  int64_t ValidEndSector = 0;
  int64_t StoredSectors = 0;  // sectors the blocks hold; what a reader restores
  int64_t FirstSector = 0;
  uint32_t PartitionStartCount = 0;
  int64_t IndexOffset = 0;  // 0 until the run finished its index table
  int64_t IndexSize = 0;
  uint8_t SourceKind = 0;  // TRededKind
  std::vector<int64_t> PartitionStarts;

  bool operator==(const TKVTHeader&) const = default;
};

// The 65 stored bytes of header (PartitionStarts is not part of them).
std::array<uint8_t, HeaderSize> SerializeHeader(const TKVTHeader& header);

// Parses the 65 stored bytes (bytes past 65 are ignored); PartitionStarts
// stays empty. Fails when bytes is shorter than 65, the magic is missing,
// PartitionStartCount exceeds MaxPartitionStarts, StoredSectors is negative
// or too large to be a byte count, or an index field is negative. The
// error's offset is that of the offending field.
Result<TKVTHeader> ParseHeader(std::span<const uint8_t> bytes);

// True when bytes begins with "KVTImage".
bool HasImageMagic(std::span<const uint8_t> bytes);

// File offset of the first block: right after the header and the list.
inline int64_t FirstBlockOffset(uint32_t partitionStartCount) {
  return HeaderSize + 8 * int64_t{partitionStartCount};
}

// Block sizing rule: the length in bytes of the next block when
// remainingBytes are still to be transferred. 65,536 while at least that
// much remains, else 512 while at least a sector remains, else the rest
// (0 when nothing remains).
int64_t NextBlockLength(int64_t remainingBytes);

// Blocks the rule cuts n sectors into: n div 128 full blocks followed by
// n mod 128 one-sector blocks.
int64_t BlockCount(int64_t sectors);

// Little-endian helpers for the on-disk integers.
void PutLE64(uint8_t* out, int64_t value);
int64_t GetLE64(const uint8_t* in);

}  // namespace kvt
