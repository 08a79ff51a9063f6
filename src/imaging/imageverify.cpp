#include "imaging/imageverify.h"

#include <memory>
#include <vector>

#include "imaging/blockcodec.h"
#include "imaging/imageinput.h"
#include "imaging/imagepipeline.h"
#include "imaging/imagereader.h"

namespace kvt {
namespace {

constexpr int64_t kIndexOffsetField = 48;
constexpr int64_t kIndexSizeField = 56;

// Reads index table entries one after the other, a chunk at a time, so
// that a large table never sizes an allocation.
class IndexCursor {
 public:
  IndexCursor(IHandle& file, std::string path, int64_t offset, int64_t entries)
      : file_(file), path_(std::move(path)), next_(offset), left_(entries) {}

  // File offset of the entry Next() returns.
  int64_t Position() const { return next_; }

  Result<int64_t> Next() {
    if (left_ == 0) return ImageFault("index table has too few entries", path_, next_);
    if (used_ == chunk_.size()) {
      const int64_t n = std::min<int64_t>(left_, kChunkEntries);
      chunk_.resize(static_cast<size_t>(8 * n));
      used_ = 0;
      if (Status st = ReadExactAt(file_, path_, next_, chunk_, "index table"); !st) {
        return st.error();
      }
    }
    const int64_t entry = GetLE64(chunk_.data() + used_);
    used_ += 8;
    next_ += 8;
    --left_;
    return entry;
  }

 private:
  static constexpr int64_t kChunkEntries = 8192;
  IHandle& file_;
  std::string path_;
  int64_t next_;
  int64_t left_;
  std::vector<uint8_t> chunk_;
  size_t used_ = 0;
};

// The index fields alone: both set or both 0, whole entries, inside the file.
Status CheckIndexFields(const TKVTHeader& h, int64_t fileSize, const std::string& path) {
  if (h.IndexOffset == 0 && h.IndexSize == 0) return {};
  if (h.IndexOffset == 0 || h.IndexSize == 0) {
    return ImageFault("index offset and index size disagree (one is 0)", path, kIndexOffsetField);
  }
  if (h.IndexSize % 8 != 0) {
    return ImageFault("index size " + std::to_string(h.IndexSize) + " is not whole entries", path,
                      kIndexSizeField);
  }
  if (h.IndexOffset < FirstBlockOffset(h.PartitionStartCount)) {
    return ImageFault("index table begins inside the header", path, kIndexOffsetField);
  }
  if (h.IndexOffset > fileSize || h.IndexSize > fileSize - h.IndexOffset) {
    return ImageFault("index table runs past the end of the file", path, h.IndexOffset);
  }
  return {};
}

// Index entry k, read at `at`, holds `entry` where a block frame begins at
// `expected`.
Status EntryMismatch(const std::string& path, int64_t at, int64_t k, int64_t entry,
                     int64_t expected) {
  return ImageFault("index entry " + std::to_string(k) + " holds " + std::to_string(entry) +
                        ", but block " + std::to_string(k) + " begins at offset " +
                        std::to_string(expected),
                    path, at);
}

// Index entry k does not step from entry k - 1 by the size of a frame.
Status ImplausibleEntry(const std::string& path, int64_t at, int64_t k, int64_t entry,
                        int64_t previous) {
  return ImageFault("index entry " + std::to_string(k) + " holds " + std::to_string(entry) +
                        ", which is no block frame after entry " + std::to_string(k - 1) + " (" +
                        std::to_string(previous) + ")",
                    path, at);
}

// Virtual mode: no blocks, and entries that step by plausible frame sizes.
// `last` receives the last entry when given.
Status CheckVirtualIndex(IndexCursor& cursor, int64_t entries, int64_t firstOffset,
                         const std::string& path, int64_t* last = nullptr) {
  int64_t previous = 0;
  for (int64_t k = 0; k < entries; ++k) {
    const int64_t at = cursor.Position();
    Result<int64_t> entry = cursor.Next();
    if (!entry) return entry.error();
    // Compared before subtracting: an entry read from the file may be any
    // value, and previous is never negative.
    const bool plausible = k == 0 ? *entry == firstOffset
                                  : *entry > previous && *entry - previous > 8 &&
                                        *entry - previous <= 8 + MaxCompressedBlockLength();
    if (!plausible) {
      return k == 0 ? EntryMismatch(path, at, 0, *entry, firstOffset)
                    : ImplausibleEntry(path, at, k, *entry, previous);
    }
    previous = *entry;
  }
  if (last != nullptr) *last = previous;
  return {};
}

// Compares the index entry of block k, which begins at `at`, with its
// offset.
Status CheckEntry(IndexCursor* cursor, const std::string& path, int64_t k, int64_t at) {
  if (cursor == nullptr) return {};
  const int64_t entryAt = cursor->Position();
  Result<int64_t> entry = cursor->Next();
  if (!entry) return entry.error();
  if (*entry != at) return EntryMismatch(path, entryAt, k, *entry, at);
  return {};
}

// Walks and inflates the blocks: a reader thread reads them ahead, workers
// inflate them, and this thread checks them in order and tells `progress`.
Status InflateBlocks(ImageReader& reader, IndexCursor* cursor, const VerifyProgress& progress) {
  const int workers = PipelineWorkers(0);
  const int64_t total = reader.TotalSectors();
  std::vector<BlockInflater> inflaters(static_cast<size_t>(workers));
  {
    BlockPipeline pipeline(workers, ImageStoredReader(reader), ImageInflateWork(reader, inflaters));
    int64_t done = 0;
    while (PipelineBlock* block = pipeline.Next()) {
      Status st = CheckEntry(cursor, reader.Path(), block->Number, block->Offset);
      if (st && (block->ReadFailed || block->WorkFailed)) st = block->Fault;
      done += block->Bytes / SectorSize;
      pipeline.Release(block);
      if (!st) return st;
      if (progress && !progress(done, total)) {
        return ImageFault("the check was stopped", reader.Path(), -1);
      }
    }
  }
  // The reader thread has ended: the reader stands after the last block.
  return CheckEntry(cursor, reader.Path(), reader.BlockNumber(), reader.Offset());
}

// Walks the blocks, comparing each offset with its index entry when there
// is an index.
Status WalkBlocks(ImageReader& reader, IndexCursor* cursor, VerifyDepth depth,
                  const VerifyProgress& progress) {
  if (depth == VerifyDepth::Inflate) return InflateBlocks(reader, cursor, progress);
  while (true) {
    if (Status st = CheckEntry(cursor, reader.Path(), reader.BlockNumber(), reader.Offset()); !st)
      return st;
    if (reader.AtEnd()) return {};
    if (Status st = reader.SkipBlock(); !st) return st;
    if (progress && !progress(reader.SectorsDone(), reader.TotalSectors())) {
      return ImageFault("the check was stopped", reader.Path(), -1);
    }
  }
}

// The whole blocks of an image whose run never finished; inflated at
// Inflate depth.
Result<ImageCheck> VerifyIncomplete(IStorage& storage, ImageReader& reader, VerifyDepth depth) {
  Result<FoundBlocks> found = FindWholeBlocks(storage, reader);
  if (!found) return found.error();
  ImageCheck check;
  check.FileSize = reader.FileSize();
  check.DataEnd = found->DataEnd;
  check.TrailingBytes = found->TrailingBytes;
  check.Incomplete = true;
  check.Found = *found;
  if (depth == VerifyDepth::Inflate) {
    reader.ReadFoundSectors(found->Sectors);
    if (Status st = InflateBlocks(reader, nullptr, {}); !st) return st.error();
  }
  return check;
}

Result<ImageCheck> VerifyCompressed(IStorage& storage, ImageReader& reader, VerifyDepth depth,
                                    const VerifyProgress& progress) {
  if (reader.Incomplete()) return VerifyIncomplete(storage, reader, depth);
  const TKVTHeader& h = reader.Header();
  const std::string& path = reader.Path();
  ImageCheck check{.Raw = false,
                   .FileSize = reader.FileSize(),
                   .StoredSectors = h.StoredSectors,
                   .Blocks = BlockCount(h.StoredSectors),
                   .DataEnd = reader.Offset(),
                   .HasIndex = false,
                   .Virtual = false,
                   .TrailingBytes = 0,
                   .Incomplete = false,
                   .Found = {}};
  // An index whose fields are wrong is reported after the blocks, so that a
  // truncated file is reported where its blocks end.
  Status indexFields = CheckIndexFields(h, check.FileSize, path);
  const int64_t entries = h.IndexSize / 8;
  check.HasIndex = indexFields.ok() && h.IndexSize != 0;
  check.Virtual = check.HasIndex && h.StoredSectors == 0 && entries > 1;
  if (check.HasIndex && !check.Virtual && entries != check.Blocks + 1) {
    indexFields = ImageFault("index table has " + std::to_string(entries) + " entries for " +
                                 std::to_string(check.Blocks) + " blocks",
                             path, kIndexSizeField);
    check.HasIndex = false;
  }

  std::unique_ptr<IHandle> indexFile;
  std::unique_ptr<IndexCursor> cursor;
  if (check.HasIndex) {
    Result<std::unique_ptr<IHandle>> opened = storage.Open(path, OpenRequest{});
    if (!opened) return opened.error();
    indexFile = std::move(*opened);
    cursor = std::make_unique<IndexCursor>(*indexFile, path, h.IndexOffset, entries);
  }
  if (check.Virtual) {
    if (h.IndexOffset != check.DataEnd) {
      return ImageFault("index table of an image without blocks does not follow the header", path,
                        kIndexOffsetField);
    }
    if (Status st = CheckVirtualIndex(*cursor, entries, check.DataEnd, path); !st) {
      return st.error();
    }
  } else if (depth == VerifyDepth::Index && check.HasIndex) {
    // The index alone: plausible steps from the first block to the table.
    int64_t last = 0;
    if (Status st = CheckVirtualIndex(*cursor, entries, check.DataEnd, path, &last); !st) {
      return st.error();
    }
    if (last != h.IndexOffset) {
      return ImageFault("the last index entry holds " + std::to_string(last) +
                            ", but the index table begins at offset " +
                            std::to_string(h.IndexOffset),
                        path, h.IndexOffset + h.IndexSize - 8);
    }
    check.DataEnd = last;
  } else {
    if (Status st = WalkBlocks(reader, cursor.get(), depth, progress); !st) return st.error();
    check.DataEnd = reader.Offset();
    if (!indexFields) return indexFields.error();
    if (check.HasIndex && h.IndexOffset != check.DataEnd) {
      return ImageFault("index table does not begin after the last block (offset " +
                            std::to_string(check.DataEnd) + ")",
                        path, kIndexOffsetField);
    }
  }
  const int64_t end = check.HasIndex ? h.IndexOffset + h.IndexSize : check.DataEnd;
  check.TrailingBytes = check.FileSize - end;
  return check;
}

}  // namespace

Result<ImageCheck> VerifyImage(IStorage& storage, const std::string& path, VerifyDepth depth,
                               ImageFormCheck form, const VerifyProgress& progress) {
  Result<ImageReader> reader = ImageReader::Open(storage, path, form);
  if (!reader) return reader.error();
  if (!reader->Raw()) return VerifyCompressed(storage, *reader, depth, progress);
  ImageCheck check;
  check.Raw = true;
  check.FileSize = reader->FileSize();
  check.StoredSectors = reader->TotalSectors();
  check.Blocks = BlockCount(check.StoredSectors);
  check.DataEnd = check.StoredSectors * SectorSize;
  check.TrailingBytes = check.FileSize - check.DataEnd;
  return check;
}

}  // namespace kvt
