/*
 * Serves random reads from a compressed image's stored sectors. Open verifies the index and keeps
 * a file handle and the header. ReadAt maps each offset to a block with BlockAt, and Fetch returns
 * a kept slot or refills the least recently used one through Inflate. Inflate locates the frame
 * from two adjacent index entries, checks the frame's length field and inflates into the slot. One
 * mutex serialises all of this, the shared frame buffer and the file position included.
 */
#include "imaging/imagerandomaccess.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "imaging/imageinput.h"
#include "imaging/imagereader.h"
#include "imaging/imageverify.h"

namespace kvt {

// Whole blocks come first and the leftover sectors follow as 512-byte blocks. With 128 sectors per
// block, 300 stored sectors give 2 full blocks (131,072 bytes). Offset 131,600 then lies in tail
// sector (131,600 − 131,072) / 512 = 1, which is block 3 at byte 131,584.
BlockPlace BlockAt(int64_t storedSectors, int64_t offset) {
  const int64_t fullBlocks = storedSectors / SectorsPerBlock;
  const int64_t fullBytes = fullBlocks * BlockBytes;
  if (offset < fullBytes) {
    const int64_t k = offset / BlockBytes;
    return {k, k * BlockBytes, BlockBytes};
  }
  const int64_t tailSector = (offset - fullBytes) / SectorSize;
  return {fullBlocks + tailSector, fullBytes + tailSector * SectorSize, SectorSize};
}

Result<std::unique_ptr<ImageRandomAccess>> ImageRandomAccess::Open(IStorage& storage,
                                                                   const std::string& path,
                                                                   size_t cacheBlocks) {
  Result<ImageCheck> check = VerifyImage(storage, path, VerifyDepth::Index);
  if (!check) return check.error();
  if (check->Raw) return ImageFault("a raw image has no block index", path, -1);
  if (!check->HasIndex) {
    return ImageFault("the image has no index table: the run that wrote it did not finish", path,
                      -1);
  }
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) return reader.error();
  // A second handle, separate from the reader's. The reader is dropped when Open returns, and only
  // its header is kept.
  Result<std::unique_ptr<IHandle>> file = storage.Open(path, OpenRequest{});
  if (!file) return file.error();
  return std::unique_ptr<ImageRandomAccess>(new ImageRandomAccess(
      std::move(*file), path, reader->Header(), std::max<size_t>(cacheBlocks, 1)));
}

ImageRandomAccess::ImageRandomAccess(std::unique_ptr<IHandle> file, std::string path,
                                     TKVTHeader header, size_t cacheBlocks)
    : file_(std::move(file)),
      path_(std::move(path)),
      header_(std::move(header)),
      size_(header_.StoredSectors * SectorSize),
      slots_(cacheBlocks),
      frame_(static_cast<size_t>(8 + MaxCompressedBlockLength())) {}

int64_t ImageRandomAccess::Inflations() const {
  std::lock_guard lock(mutex_);
  return inflations_;
}

Result<int64_t> ImageRandomAccess::ReadAt(int64_t offset, std::span<uint8_t> out) {
  if (offset < 0) return ImageFault("negative read offset", path_, offset);
  std::lock_guard lock(mutex_);
  // The end is clamped to the image size. Offset 1,000 with 4,096 requested from a 2,048-byte
  // image ends at 2,048. At or past the size, end is not above offset, the loop is skipped and the
  // result below is 0.
  const int64_t end = offset + std::min(static_cast<int64_t>(out.size()), size_ - offset);
  int64_t at = offset;
  while (at < end) {
    const BlockPlace place = BlockAt(header_.StoredSectors, at);
    Result<const Slot*> slot = Fetch(place);
    if (!slot) return slot.error();
    // The copy stops at whichever comes first, the block's end or the range's end; the next pass
    // starts in the following block.
    const int64_t n = std::min(end, place.FirstByte + place.Bytes) - at;
    std::memcpy(out.data() + (at - offset), (*slot)->Data.data() + (at - place.FirstByte),
                static_cast<size_t>(n));
    at += n;
  }
  return std::max<int64_t>(end - offset, 0);
}

Result<const ImageRandomAccess::Slot*> ImageRandomAccess::Fetch(const BlockPlace& place) {
  for (Slot& slot : slots_) {
    if (slot.Block == place.Index) {
      slot.LastUse = ++clock_;
      return &slot;
    }
  }
  Slot& slot = FreeSlot();
  // Marked empty before inflating, so a failed inflation leaves no slot claiming its old block
  // over partly overwritten data.
  slot.Block = -1;
  if (Status st = Inflate(place, slot); !st) return st.error();
  slot.Block = place.Index;
  slot.LastUse = ++clock_;
  return &slot;
}

ImageRandomAccess::Slot& ImageRandomAccess::FreeSlot() {
  return *std::min_element(slots_.begin(), slots_.end(), [](const Slot& a, const Slot& b) {
    return a.LastUse < b.LastUse;  // an empty slot was never used: LastUse 0
  });
}

Status ImageRandomAccess::Inflate(const BlockPlace& place, Slot& slot) {
  int64_t frameOffset = 0;
  int64_t length = 0;
  if (Status st = FrameOf(place.Index, frameOffset, length); !st) return st;
  const std::span<uint8_t> frame(frame_.data(), static_cast<size_t>(8 + length));
  const std::string name = "block " + std::to_string(place.Index);
  if (Status st = ReadExactAt(*file_, path_, frameOffset, frame, name); !st) return st;
  const int64_t stored = GetLE64(frame.data());
  // The frame's own length field must equal the difference of its two index entries.
  if (stored != length) {
    return BlockFault(place.Index, frameOffset,
                      "length field " + std::to_string(stored) + " disagrees with the index (" +
                          std::to_string(length) + ")");
  }
  // Sized to a full block even for a 512-byte tail block, so the slot can later hold any block;
  // only place.Bytes are filled.
  slot.Data.resize(static_cast<size_t>(BlockBytes));
  // Counted before inflating, so an inflation that fails still counts.
  ++inflations_;
  const std::span<uint8_t> data(slot.Data.data(), static_cast<size_t>(place.Bytes));
  if (Status st = inflater_.InflateBlock(frame.subspan(8), data); !st) {
    return BlockFault(place.Index, frameOffset, st.error().what);
  }
  return {};
}

Status ImageRandomAccess::FrameOf(int64_t block, int64_t& frameOffset, int64_t& length) {
  // Entries k and k + 1: where the block's frame starts and ends. The
  // table was checked when the image was opened; the file may have
  // changed since, so the step is checked again.
  std::array<uint8_t, 16> entries{};
  // Entry k sits at IndexOffset + 8k; entries k and k + 1 are read together in one 16-byte read.
  const int64_t at = header_.IndexOffset + 8 * block;
  if (Status st = ReadExactAt(*file_, path_, at, entries, "index table"); !st) return st;
  frameOffset = GetLE64(entries.data());
  const int64_t next = GetLE64(entries.data() + 8);
  // The frame must start at or after the first block, hold more than its length field, be no
  // larger than the field plus the largest stream, and end no later than the table. For example,
  // entries 1,000 and 1,500 give a stream length of 492.
  const bool plausible = frameOffset >= FirstBlockOffset(header_.PartitionStartCount) &&
                         next > frameOffset && next - frameOffset > 8 &&
                         next - frameOffset <= 8 + MaxCompressedBlockLength() &&
                         next <= header_.IndexOffset;
  if (!plausible) return BlockFault(block, at, "index entries do not frame a block");
  length = next - frameOffset - 8;
  return {};
}

Error ImageRandomAccess::BlockFault(int64_t block, int64_t frameOffset,
                                    const std::string& what) const {
  return ImageFault("block " + std::to_string(block) + ": " + what, path_, frameOffset);
}

}  // namespace kvt
