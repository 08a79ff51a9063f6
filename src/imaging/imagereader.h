// Reads an image file, compressed or raw, block by block in source order.
// Every field taken from the file is checked before it sizes a read or a
// buffer; bad input gives an Error naming what is wrong and at which byte
// offset.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/blockcodec.h"
#include "imaging/kvttypes.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

// How a reader tells the two forms apart.
enum class ImageFormCheck {
  ByMagic,  // "KVTImage" makes a compressed image, anything else is raw
  // Compressed whatever the first eight bytes hold: for checking whether a
  // file without the magic is a compressed image whose magic was damaged.
  AssumeCompressed,
};

class ImageReader {
 public:
  // Opens path for reading. A file beginning with "KVTImage" is a
  // compressed image: its header and PartitionStarts are read and checked.
  // Any other file is a raw image of (file size / 512) sectors. A file
  // shorter than the 65-byte header is refused either way.
  static Result<ImageReader> Open(IStorage& storage, const std::string& path,
                                  ImageFormCheck form = ImageFormCheck::ByMagic);

  ImageReader(ImageReader&&) noexcept = default;
  ImageReader& operator=(ImageReader&&) noexcept = default;
  ~ImageReader() = default;

  bool Raw() const { return raw_; }
  // The header with its PartitionStarts; for a raw image a default header.
  const TKVTHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  int64_t FileSize() const { return fileSize_; }
  // Sectors the image holds: StoredSectors, or the raw file's whole sectors.
  int64_t TotalSectors() const { return total_; }
  // Sectors delivered (or skipped) so far.
  int64_t SectorsDone() const { return done_; }
  // Index of the next block, from 0.
  int64_t BlockNumber() const { return blockNumber_; }
  // File offset of the next block (of its length field when compressed).
  int64_t Offset() const { return offset_; }
  bool AtEnd() const { return done_ >= total_; }
  // A compressed image whose run never reached its last step (killed, or
  // the machine lost power): no index table and StoredSectors 0, though
  // blocks may follow the header.
  bool Incomplete() const {
    return !raw_ && header_.StoredSectors == 0 && header_.IndexOffset == 0 &&
           header_.IndexSize == 0;
  }
  // Reads the first `sectors` of an incomplete image, the sectors its whole
  // blocks hold (FindWholeBlocks), instead of nothing.
  void ReadFoundSectors(int64_t sectors) {
    if (Incomplete()) total_ = sectors;
  }

  // The next block's data, 65,536 or 512 bytes by the sizing rule; an
  // empty span once every sector was delivered. The span stays valid until
  // the next call. A compressed block must inflate to exactly its size.
  Result<std::span<const uint8_t>> NextBlock();
  // Moves past the next block after checking its length field against the
  // limits and the file size, without inflating it.
  Status SkipBlock();

  // The next block's stored bytes into `stored`: its checked zlib stream,
  // or a raw image's sector data. Returns the block's size by the sizing
  // rule (0 once every sector was delivered) and moves past the block. For
  // a pipeline's reader; a worker inflates with InflateStored.
  Result<int64_t> ReadStored(std::vector<uint8_t>& stored);
  // Inflates the stream of block `number` at file offset `offset` into
  // out, failing as NextBlock does. Safe on any thread with its own
  // inflater.
  Status InflateStored(BlockInflater& inflater, int64_t number, int64_t offset,
                       std::span<const uint8_t> stream, std::span<uint8_t> out) const;

 private:
  ImageReader(std::unique_ptr<IHandle> file, std::string path, int64_t fileSize);
  Status ReadStart(ImageFormCheck form);
  // Reads and checks the next block's length field L.
  Result<int64_t> ReadFrameLength();
  void Advance(int64_t frameBytes, int64_t blockBytes);

  std::unique_ptr<IHandle> file_;
  std::string path_;
  int64_t fileSize_ = 0;
  TKVTHeader header_;
  bool raw_ = false;
  int64_t total_ = 0;
  int64_t done_ = 0;
  int64_t blockNumber_ = 0;
  int64_t offset_ = 0;
  std::vector<uint8_t> compressed_;  // one block's zlib stream
  std::vector<uint8_t> block_;       // one block's data
  BlockInflater inflater_;
};

}  // namespace kvt
