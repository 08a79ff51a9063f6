/*
 * Builds an image file by staging blocks in a memory buffer and appending that buffer at fileEnd_,
 * the end of the last whole block known to be on file. Create checks the header and, for the
 * compressed form, writes it zeroed with the partition start list. AddBlock and AddCompressedBlock
 * fill the buffer through the framer. Flush writes the buffer and advances StoredSectors over the
 * whole frames that landed. Finish writes the index at fileEnd_ and rewrites the header. A failed
 * write is latched in failed_ and failure_, so later adds and flushes return it.
 */
#include "imaging/imagewriter.h"

#include <algorithm>
#include <utility>

namespace kvt {
namespace {

// The index table is written in pieces of this many bytes.
constexpr size_t kIndexChunk = 64 * 1024;

// For misuse rather than I/O: no byte offset (-1) and no system error.
Error UsageError(std::string what, const std::string& path) {
  return Error{.what = std::move(what), .path = path, .offset = -1, .sys = {}};
}

}  // namespace

ImageWriter::ImageWriter(std::unique_ptr<IHandle> file, std::string path, TKVTHeader header,
                         const ImageWriterOptions& options)
    : file_(std::move(file)),
      path_(std::move(path)),
      header_(std::move(header)),
      options_(options),
      framer_(options.Level, FirstBlockOffset(header_.PartitionStartCount)) {
  // The buffer is flushed once it passes its limit, so it never holds more
  // than the limit and one frame; reserved once, it never grows by doubling.
  buffer_.reserve(static_cast<size_t>(WriteBufferLimit + 8 + MaxCompressedBlockLength()));
}

Result<ImageWriter> ImageWriter::Create(IStorage& storage, const std::string& path,
                                        const TKVTHeader& header,
                                        const ImageWriterOptions& options) {
  // The raw form writes no header, so its partition starts are not checked.
  const bool compressed = options.Form == ImageForm::Compressed;
  if (compressed && header.PartitionStartCount > MaxPartitionStarts) {
    return UsageError("image header lists more than 101 partition starts", path);
  }
  if (compressed && header.PartitionStarts.size() != header.PartitionStartCount) {
    return UsageError("image header's partition start list does not match its count", path);
  }
  Result<std::unique_ptr<IHandle>> file = storage.Open(
      path, OpenRequest{.access = Access::ReadWrite, .disposition = Disposition::CreateAlways});
  if (!file) return file.error();

  // A file left by a run that never finishes must not claim any data.
  TKVTHeader start = header;
  // Magic and HeaderSize are forced, whatever the caller's header held.
  std::copy(KVTMagic.begin(), KVTMagic.end(), start.Magic.begin());
  start.HeaderSize = static_cast<uint32_t>(HeaderSize);
  start.StoredSectors = 0;
  start.IndexOffset = 0;
  start.IndexSize = 0;
  // Raw form: nothing is written here, so raw data starts at offset 0 with fileEnd_ still 0.
  ImageWriter writer(std::move(*file), path, std::move(start), options);
  if (compressed) {
    if (Status st = writer.WriteStart(); !st) return st.error();
  }
  return writer;
}

Error ImageWriter::FileError(std::string what, int64_t offset) const {
  return Error{.what = std::move(what), .path = path_, .offset = offset, .sys = file_->LastError()};
}

Status ImageWriter::WriteAt(int64_t offset, std::span<const uint8_t> bytes, int64_t& written) {
  written = 0;
  if (!file_->Seek(offset)) return FileError("cannot position image file", offset);
  const auto n = static_cast<int64_t>(bytes.size());
  // A negative return from Write counts as nothing written; a short write is reported at the
  // offset where writing stopped, and written still tells the caller how far it got.
  written = std::max<int64_t>(file_->Write(bytes.data(), n), 0);
  if (written != n) return FileError("cannot write image file", offset + written);
  return {};
}

// The header as it stands, then the partition start list.
Status ImageWriter::WriteStart() {
  const auto head = SerializeHeader(header_);
  std::vector<uint8_t> bytes(head.begin(), head.end());
  // The resize zero-fills the list area; with two starts the bytes run from 0 to 80 and fileEnd_
  // becomes 81.
  bytes.resize(static_cast<size_t>(FirstBlockOffset(header_.PartitionStartCount)));
  for (size_t i = 0; i < header_.PartitionStarts.size(); ++i) {
    PutLE64(bytes.data() + HeaderSize + 8 * i, header_.PartitionStarts[i]);
  }
  int64_t written = 0;
  if (Status st = WriteAt(0, bytes, written); !st) return st;
  fileEnd_ = written;
  return {};
}

int64_t ImageWriter::Blocks() const {
  return options_.Form == ImageForm::Compressed ? framer_.Blocks() : rawBlocks_;
}

Status ImageWriter::AddBlock(std::span<const uint8_t> block) {
  // A latched write failure is returned again, so no block is staged behind a gap in the file.
  if (failed_) return failure_;
  if (options_.Form == ImageForm::Compressed) return framer_.AppendBlock(block, buffer_);
  buffer_.insert(buffer_.end(), block.begin(), block.end());
  ++rawBlocks_;
  return {};
}

Status ImageWriter::AddCompressedBlock(int64_t blockBytes, std::span<const uint8_t> stream) {
  if (failed_) return failure_;
  if (options_.Form != ImageForm::Compressed) {
    return UsageError("compressed block given to a raw image", path_);
  }
  return framer_.AppendCompressed(blockBytes, stream, buffer_);
}

// Advances the count of blocks on file over the whole frames among the
// first bytesWritten bytes of the buffer just written.
void ImageWriter::CountReachedBlocks(int64_t bytesWritten) {
  // Raw: every written byte counts and StoredSectors is the whole sectors on file, e.g. 1,300
  // bytes give 2.
  if (options_.Form == ImageForm::Raw) {
    fileEnd_ += bytesWritten;
    header_.StoredSectors = fileEnd_ / SectorSize;
    return;
  }
  // Only whole frames count: with frames of 100 and 200 bytes and 250 bytes written, the first is
  // counted and fileEnd_ grows by 100; the partial second frame lies past fileEnd_, where the
  // index is later written over it.
  int64_t consumed = 0;
  while (blocksOnFile_ < framer_.Blocks() &&
         consumed + framer_.FrameBytes(blocksOnFile_) <= bytesWritten) {
    consumed += framer_.FrameBytes(blocksOnFile_);
    ++blocksOnFile_;
  }
  fileEnd_ += consumed;
  header_.StoredSectors = framer_.SectorsInFirstBlocks(blocksOnFile_);
}

Status ImageWriter::Flush() {
  if (failed_) return failure_;
  if (!file_) return UsageError("image file is already closed", path_);
  if (buffer_.empty()) return {};
  // In virtual mode written stays the buffer size, so TotalWritten grows while fileEnd_ and
  // StoredSectors do not.
  int64_t written = BufferedBytes();
  Status st;
  if (!options_.Virtual) {
    st = WriteAt(fileEnd_, buffer_, written);
    CountReachedBlocks(written);
  }
  // After a short write only the bytes that landed are added.
  totalWritten_ += written;
  buffer_.clear();
  // Latched: Finish then skips the flush and every add returns this error.
  if (!st) {
    failed_ = true;
    failure_ = st.error();
  }
  return st;
}

// Entries 0 to blocks: the offset of each frame, then the offset past the
// last one.
Status ImageWriter::WriteIndex(int64_t blocks, int64_t offset) {
  std::vector<uint8_t> chunk;
  chunk.reserve(kIndexChunk);
  // With first offset 81 and frames of 100 and 200 bytes, two blocks give entries 81, 181 and 381,
  // 24 bytes in all.
  int64_t entry = framer_.FirstOffset();
  int64_t at = offset;
  for (int64_t i = 0; i <= blocks; ++i) {
    chunk.resize(chunk.size() + 8);
    PutLE64(chunk.data() + chunk.size() - 8, entry);
    if (i < blocks) entry += framer_.FrameBytes(i);
    // A full chunk or the last entry triggers a write; a failed write returns at once, leaving the
    // table partial.
    if (chunk.size() == kIndexChunk || i == blocks) {
      int64_t written = 0;
      if (Status st = WriteAt(at, chunk, written); !st) return st;
      at += written;
      chunk.clear();
    }
  }
  return {};
}

Status ImageWriter::FinishCompressed() {
  // In virtual mode no block reached the file, yet the table lists them all.
  const int64_t blocks = options_.Virtual ? framer_.Blocks() : blocksOnFile_;
  // The table goes at fileEnd_, right after the last whole block, over any partial frame left by a
  // failed flush.
  Status first = WriteIndex(blocks, fileEnd_);
  // IndexOffset and IndexSize are set only when the whole table was written, so the header never
  // points at a partial one.
  if (first) {
    header_.IndexOffset = fileEnd_;
    header_.IndexSize = 8 * (blocks + 1);
  }
  const auto head = SerializeHeader(header_);
  int64_t written = 0;
  // The header is rewritten even when the index failed, so StoredSectors still counts the blocks
  // on file; an index failure is the one reported.
  if (Status st = WriteAt(0, head, written); !st && first) first = st;
  return first;
}

Status ImageWriter::Finish() {
  if (!file_) return UsageError("image file is already closed", path_);
  // After a latched failure the buffer is not flushed; its blocks are left out of the image.
  Status first = failed_ ? Status{} : Flush();
  if (options_.Form == ImageForm::Compressed) {
    if (Status st = FinishCompressed(); !st && first) first = st;
  }
  if (!file_->Sync() && first) first = FileError("cannot flush image file", -1);
  // Releasing the handle makes any later Flush or Finish a usage error.
  file_.reset();
  return first;
}

}  // namespace kvt
