// Writes an image file, compressed or raw, through the platform storage.
//
// Compressed: Create writes the header and PartitionStarts; AddBlock puts
// each block, compressed and framed, into the write buffer; Flush appends
// the buffer to the file; Finish appends the index table and rewrites the
// header. The writer always knows which blocks really reached the file, so
// after a failed write Finish still leaves a valid image holding exactly
// those blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/blockframer.h"
#include "imaging/kvttypes.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

// The create run flushes its write buffer once it holds more than this
// (500 full blocks).
inline constexpr int64_t WriteBufferLimit = 32'768'000;

enum class ImageForm { Compressed, Raw };

struct ImageWriterOptions {
  ImageForm Form = ImageForm::Compressed;
  int Level = LevelDefault;  // LevelNone, LevelLow, LevelDefault or LevelHigh
  // Write no data: the blocks only pass through the buffer (and count in
  // TotalWritten); a compressed image gets its header, PartitionStarts and
  // the index table the blocks would have had, with StoredSectors 0.
  bool Virtual = false;
};

class ImageWriter {
 public:
  // Creates path, replacing any file there. For the compressed form writes
  // the 65 header bytes (StoredSectors, IndexOffset and IndexSize as 0) and
  // the PartitionStarts entries. Fails when PartitionStarts does not hold
  // PartitionStartCount entries or holds more than 101.
  static Result<ImageWriter> Create(IStorage& storage, const std::string& path,
                                    const TKVTHeader& header, const ImageWriterOptions& options);

  ImageWriter(ImageWriter&&) noexcept = default;
  ImageWriter& operator=(ImageWriter&&) noexcept = default;
  ~ImageWriter() = default;

  // Puts one block (65,536 or 512 bytes, by the sizing rule) into the write
  // buffer: compressed and framed, or unchanged for the raw form. Nothing
  // is written to the file. Fails once a write has failed.
  Status AddBlock(std::span<const uint8_t> block);
  // The same for a block compressed elsewhere (CompressBlock); compressed
  // form only.
  Status AddCompressedBlock(int64_t blockBytes, std::span<const uint8_t> stream);

  // Bytes waiting in the write buffer.
  int64_t BufferedBytes() const { return static_cast<int64_t>(buffer_.size()); }

  // Appends the write buffer to the file (not in virtual mode), sets
  // StoredSectors to the sectors of all blocks that reached the file, adds
  // the buffer's size to TotalWritten and empties the buffer. On a failed
  // write StoredSectors counts only the whole blocks written before the
  // failure; the writer then refuses further blocks.
  Status Flush();

  // Flushes, then for the compressed form appends the index table right
  // after the last block that reached the file, sets IndexOffset and
  // IndexSize, and rewrites the header at offset 0; syncs and closes the
  // file. After a failed write it does the same for the blocks that reached
  // the file (without flushing); if the index table itself cannot be
  // written, the header keeps IndexOffset and IndexSize 0 but its
  // StoredSectors still counts the blocks on file. Returns the first
  // failure of its own steps.
  Status Finish();

  // Closes the file as it stands, header not rewritten.
  void Close() { file_.reset(); }

  const TKVTHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  // Bytes of image data (framed blocks or raw data) flushed so far, counted
  // in virtual mode too.
  int64_t TotalWritten() const { return totalWritten_; }
  int64_t StoredSectors() const { return header_.StoredSectors; }
  // Blocks added so far, buffered ones included.
  int64_t Blocks() const;
  // True once a write to the file failed.
  bool Failed() const { return failed_; }

 private:
  ImageWriter(std::unique_ptr<IHandle> file, std::string path, TKVTHeader header,
              const ImageWriterOptions& options);

  // Writes bytes at the file position; `written` gets the bytes that
  // reached the file.
  Status WriteAt(int64_t offset, std::span<const uint8_t> bytes, int64_t& written);
  Error FileError(std::string what, int64_t offset) const;
  Status WriteStart();
  void CountReachedBlocks(int64_t bytesWritten);
  Status WriteIndex(int64_t blocks, int64_t offset);
  Status FinishCompressed();

  std::unique_ptr<IHandle> file_;
  std::string path_;
  TKVTHeader header_;
  ImageWriterOptions options_;
  BlockFramer framer_;
  std::vector<uint8_t> buffer_;
  int64_t blocksOnFile_ = 0;  // compressed: whole blocks that reached the file
  int64_t fileEnd_ = 0;       // offset just past the last whole block (raw: last byte) on file
  int64_t rawBlocks_ = 0;     // raw: blocks added, buffered ones included
  int64_t totalWritten_ = 0;
  bool failed_ = false;
  Error failure_;
};

}  // namespace kvt
