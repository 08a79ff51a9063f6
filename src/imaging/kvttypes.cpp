/*
 * Converts the image header to and from its 65 little-endian bytes, checking fields on parse, and
 * holds the block sizing arithmetic. The offsets below fix the layout, and SerializeHeader and
 * ParseHeader both go by them, with the two 32-bit fields at 8 and 44 and SourceKind as the single
 * byte at 64.
 */
#include "imaging/kvttypes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvt {
namespace {

// Offsets of the stored fields.
constexpr int kOffHeaderSize = 8;
// Magic fills bytes 0 to 7 and the 4-byte HeaderSize 8 to 11; from here the fields are 8 bytes,
// except the 4-byte PartitionStartCount at 44.
constexpr int kOffSectorCount = 12;
constexpr int kOffValidEndSector = 20;
constexpr int kOffStoredSectors = 28;
constexpr int kOffFirstSector = 36;
constexpr int kOffPartitionStartCount = 44;
constexpr int kOffIndexOffset = 48;
constexpr int kOffIndexSize = 56;
// The last byte, 64, makes the 65-byte total.
constexpr int kOffSourceKind = 64;

void PutLE32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE32(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[i]} << (8 * i);
  return value;
}

// No path: these errors come from parsing bytes, and the offset is that of the field at fault.
Error HeaderError(std::string what, int64_t offset) {
  return Error{.what = std::move(what), .path = {}, .offset = offset, .sys = {}};
}

}  // namespace

void PutLE64(uint8_t* out, int64_t value) {
  // Cast to unsigned so the shifts are well defined; a negative value is stored in two's
  // complement and GetLE64 restores it.
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int64_t GetLE64(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t{in[i]} << (8 * i);
  return static_cast<int64_t>(bits);
}

std::array<uint8_t, HeaderSize> SerializeHeader(const TKVTHeader& header) {
  std::array<uint8_t, HeaderSize> out{};
  std::memcpy(out.data(), header.Magic.data(), header.Magic.size());
  PutLE32(&out[kOffHeaderSize], header.HeaderSize);
  PutLE64(&out[kOffSectorCount], header.SectorCount);
  PutLE64(&out[kOffValidEndSector], header.ValidEndSector);
  PutLE64(&out[kOffStoredSectors], header.StoredSectors);
  PutLE64(&out[kOffFirstSector], header.FirstSector);
  PutLE32(&out[kOffPartitionStartCount], header.PartitionStartCount);
  PutLE64(&out[kOffIndexOffset], header.IndexOffset);
  PutLE64(&out[kOffIndexSize], header.IndexSize);
  out[kOffSourceKind] = header.SourceKind;
  return out;
}

bool HasImageMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= KVTMagic.size() &&
         std::equal(KVTMagic.begin(), KVTMagic.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

Result<TKVTHeader> ParseHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<size_t>(HeaderSize)) {
    return HeaderError(
        "image header is incomplete (" + std::to_string(bytes.size()) + " of 65 bytes)", 0);
  }
  // The magic is checked before any field is read.
  if (!HasImageMagic(bytes)) return HeaderError("image header lacks the magic \"KVTImage\"", 0);

  TKVTHeader h;
  const uint8_t* p = bytes.data();
  h.HeaderSize = GetLE32(p + kOffHeaderSize);
  h.SectorCount = GetLE64(p + kOffSectorCount);
  h.ValidEndSector = GetLE64(p + kOffValidEndSector);
  h.StoredSectors = GetLE64(p + kOffStoredSectors);
  h.FirstSector = GetLE64(p + kOffFirstSector);
  h.PartitionStartCount = GetLE32(p + kOffPartitionStartCount);
  h.IndexOffset = GetLE64(p + kOffIndexOffset);
  h.IndexSize = GetLE64(p + kOffIndexSize);
  h.SourceKind = p[kOffSourceKind];

  if (h.PartitionStartCount > MaxPartitionStarts) {
    return HeaderError("image header lists " + std::to_string(h.PartitionStartCount) +
                           " partition starts, more than 101",
                       kOffPartitionStartCount);
  }
  // The stored byte count must itself fit an int64.
  if (h.StoredSectors < 0 || h.StoredSectors > std::numeric_limits<int64_t>::max() / SectorSize) {
    return HeaderError(
        "image header has an invalid stored sector count " + std::to_string(h.StoredSectors),
        kOffStoredSectors);
  }
  if (h.IndexOffset < 0) {
    return HeaderError("image header has a negative index offset", kOffIndexOffset);
  }
  if (h.IndexSize < 0) return HeaderError("image header has a negative index size", kOffIndexSize);
  return h;
}

int64_t NextBlockLength(int64_t remainingBytes) {
  // With 70,000 bytes left this gives 65,536, then eight 512-byte blocks for the 4,464 left, then
  // a last block of 368; a negative input gives 0.
  if (remainingBytes >= BlockBytes) return BlockBytes;
  if (remainingBytes >= SectorSize) return SectorSize;
  return std::max<int64_t>(remainingBytes, 0);
}

int64_t BlockCount(int64_t sectors) {
  if (sectors <= 0) return 0;
  // 300 sectors give 2 full blocks of 128 plus 44 one-sector blocks, 46 in all.
  return sectors / SectorsPerBlock + sectors % SectorsPerBlock;
}

}  // namespace kvt
