// Random access to the stored sectors of a finished compressed image: a
// read finds its blocks through the block index and inflates only the
// blocks it touches, keeping the last few inflated blocks. Used to serve an
// image as a read-only file without restoring it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "imaging/blockcodec.h"
#include "imaging/kvttypes.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

// Where block `Index` lies among the stored bytes, by the sizing rule.
struct BlockPlace {
  int64_t Index = 0;
  int64_t FirstByte = 0;
  int64_t Bytes = 0;  // 65,536 or 512
};

// The block of an image of `storedSectors` sectors that holds byte
// `offset` (0 <= offset < storedSectors * 512).
BlockPlace BlockAt(int64_t storedSectors, int64_t offset);

class ImageRandomAccess {
 public:
  static constexpr size_t DefaultCacheBlocks = 64;

  // Opens the compressed image at path and checks its header, partition
  // start list and index table (the table's entries, not the blocks). A raw
  // image and an image without index table (its run did not finish) are
  // refused. At most `cacheBlocks` inflated blocks (at least one) are kept.
  static Result<std::unique_ptr<ImageRandomAccess>> Open(IStorage& storage, const std::string& path,
                                                         size_t cacheBlocks = DefaultCacheBlocks);

  ImageRandomAccess(const ImageRandomAccess&) = delete;
  ImageRandomAccess& operator=(const ImageRandomAccess&) = delete;
  ~ImageRandomAccess() = default;

  const TKVTHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  // Bytes of the stored sectors: StoredSectors x 512.
  int64_t Size() const { return size_; }

  // Copies the stored bytes [offset, offset + out.size()) into out and
  // returns how many: fewer at the end, 0 at or past it. Fails when a block
  // the range touches cannot be read from the image file or is damaged (its
  // length field disagrees with the index, or it does not inflate to
  // exactly its size); the error names the block and the file offset of its
  // frame, and out holds nothing meaningful. Safe to call from several
  // threads at once.
  Result<int64_t> ReadAt(int64_t offset, std::span<uint8_t> out);

  // Blocks inflated so far; a read served from the kept blocks adds none.
  int64_t Inflations() const;

 private:
  struct Slot {
    int64_t Block = -1;  // -1: empty
    uint64_t LastUse = 0;
    std::vector<uint8_t> Data;
  };

  ImageRandomAccess(std::unique_ptr<IHandle> file, std::string path, TKVTHeader header,
                    size_t cacheBlocks);
  // The kept slot holding the block at `place`, inflating it when needed.
  Result<const Slot*> Fetch(const BlockPlace& place);
  Slot& FreeSlot();
  Status Inflate(const BlockPlace& place, Slot& slot);
  // File offset and compressed length of block k from its index entries.
  Status FrameOf(int64_t block, int64_t& frameOffset, int64_t& length);
  Error BlockFault(int64_t block, int64_t frameOffset, const std::string& what) const;

  std::unique_ptr<IHandle> file_;
  std::string path_;
  TKVTHeader header_;
  int64_t size_ = 0;

  mutable std::mutex mutex_;  // guards everything below and the file position
  std::vector<Slot> slots_;
  uint64_t clock_ = 0;
  int64_t inflations_ = 0;
  std::vector<uint8_t> frame_;  // one block's length field and zlib stream
  BlockInflater inflater_;
};

}  // namespace kvt
