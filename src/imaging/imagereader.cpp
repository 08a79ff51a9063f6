/*
 * Reads an image file in order, one block per call. Open gets the file size, and ReadStart reads
 * the header and partition start list, or only counts a raw file's sectors. ReadStart also sets
 * offset_ to the first block. ReadStored reads the next block's stored bytes, and Advance moves
 * offset_, done_ and blockNumber_ together. NextBlock adds inflation with the reader's own
 * inflater; SkipBlock moves on after checking only the length field. The sizing rule, fed the
 * remaining bytes, gives each block's size and 0 at the end.
 */
#include "imaging/imagereader.h"

#include <algorithm>
#include <utility>

#include "imaging/imageinput.h"

namespace kvt {

ImageReader::ImageReader(std::unique_ptr<IHandle> file, std::string path, int64_t fileSize)
    : file_(std::move(file)), path_(std::move(path)), fileSize_(fileSize) {}

Result<ImageReader> ImageReader::Open(IStorage& storage, const std::string& path,
                                      ImageFormCheck form) {
  Result<std::unique_ptr<IHandle>> file = storage.Open(path, OpenRequest{});
  if (!file) return file.error();
  const int64_t size = (*file)->Size();
  if (size < 0) {
    return Error{.what = "cannot get the size of the image file",
                 .path = path,
                 .offset = -1,
                 .sys = (*file)->LastError()};
  }
  ImageReader reader(std::move(*file), path, size);
  if (Status st = reader.ReadStart(form); !st) return st.error();
  // Sized only after ReadStart succeeds; NextBlock hands out spans of this buffer.
  reader.block_.resize(static_cast<size_t>(BlockBytes));
  return reader;
}

// Header and partition start list, or the raw form's sector count.
Status ImageReader::ReadStart(ImageFormCheck form) {
  // Checked before the magic is examined, so a raw file shorter than a header is refused too.
  if (fileSize_ < HeaderSize) {
    return ImageFault("file is too short to be an image (" + std::to_string(fileSize_) +
                          " bytes, a header has 65)",
                      path_, 0);
  }
  std::array<uint8_t, HeaderSize> head{};
  if (Status st = ReadExactAt(*file_, path_, 0, head, "image header"); !st) return st;
  raw_ = !HasImageMagic(head);
  // The magic is written into the in-memory copy of the header only, so that ParseHeader accepts
  // it; the file is left unchanged.
  if (raw_ && form == ImageFormCheck::AssumeCompressed) {
    std::copy(KVTMagic.begin(), KVTMagic.end(), head.begin());
    raw_ = false;
  }
  if (raw_) {
    // Trailing bytes short of a whole sector are not part of a raw image.
    total_ = fileSize_ / SectorSize;
    return {};
  }
  Result<TKVTHeader> parsed = ParseHeader(head);
  // The parse error's message and offset are kept, with this file's path added.
  if (!parsed) return ImageFault(parsed.error().what, path_, parsed.error().offset);
  header_ = std::move(*parsed);

  // The count is at most 101, so the list is small; check it fits first.
  offset_ = FirstBlockOffset(header_.PartitionStartCount);
  if (offset_ > fileSize_) {
    return ImageFault("partition start list of " + std::to_string(header_.PartitionStartCount) +
                          " entries runs past the end of the file",
                      path_, HeaderSize);
  }
  std::vector<uint8_t> list(static_cast<size_t>(offset_ - HeaderSize));
  if (Status st = ReadExactAt(*file_, path_, HeaderSize, list, "partition start list"); !st) {
    return st;
  }
  for (size_t i = 0; i < header_.PartitionStartCount; ++i) {
    header_.PartitionStarts.push_back(GetLE64(list.data() + 8 * i));
  }
  total_ = header_.StoredSectors;
  // Sized once to the largest allowed stream; ReadStored resizes its argument to each block's real
  // length.
  compressed_.resize(static_cast<size_t>(MaxCompressedBlockLength()));
  return {};
}

Result<int64_t> ImageReader::ReadFrameLength() {
  std::array<uint8_t, 8> field{};
  const std::string name = "length field of block " + std::to_string(blockNumber_);
  if (Status st = ReadExactAt(*file_, path_, offset_, field, name); !st) return st.error();
  const int64_t length = GetLE64(field.data());
  // A length of zero or less, or above the largest stream, is refused before it sizes a buffer.
  if (length <= 0 || length > MaxCompressedBlockLength()) {
    return ImageFault("block " + std::to_string(blockNumber_) + " has an invalid length " +
                          std::to_string(length),
                      path_, offset_);
  }
  // Written as a subtraction from the file size so a huge length cannot overflow a sum. The
  // field's read has succeeded, so fileSize_ − offset_ − 8 is not negative.
  if (length > fileSize_ - offset_ - 8) {
    return ImageFault("block " + std::to_string(blockNumber_) + " of " + std::to_string(length) +
                          " bytes runs past the end of the file",
                      path_, offset_);
  }
  return length;
}

void ImageReader::Advance(int64_t frameBytes, int64_t blockBytes) {
  offset_ += frameBytes;
  // done_ counts sectors, so a 65,536-byte block adds 128.
  done_ += blockBytes / SectorSize;
  ++blockNumber_;
}

Result<int64_t> ImageReader::ReadStored(std::vector<uint8_t>& stored) {
  // A 0 from the sizing rule means every sector was delivered; nothing is read and the position
  // stays unchanged.
  const int64_t blockBytes = NextBlockLength((total_ - done_) * SectorSize);
  if (blockBytes == 0) return 0;
  if (raw_) {
    stored.resize(static_cast<size_t>(blockBytes));
    if (Status st = ReadExactAt(*file_, path_, offset_, stored, "sector data"); !st) {
      return st.error();
    }
    Advance(blockBytes, blockBytes);
    return blockBytes;
  }
  Result<int64_t> length = ReadFrameLength();
  if (!length) return length.error();
  stored.resize(static_cast<size_t>(*length));
  const std::string name = "block " + std::to_string(blockNumber_);
  if (Status st = ReadExactAt(*file_, path_, offset_ + 8, stored, name); !st) return st.error();
  // The file position moves by the whole frame (field plus stream), but done_ moves by the block's
  // inflated size.
  Advance(8 + *length, blockBytes);
  return blockBytes;
}

Status ImageReader::InflateStored(BlockInflater& inflater, int64_t number, int64_t offset,
                                  std::span<const uint8_t> stream, std::span<uint8_t> out) const {
  Status st = inflater.InflateBlock(stream, out);
  if (st) return st;
  Error e = st.error();
  // The block number is prefixed, and path and offset are replaced, so the error names the image
  // file and the block's frame.
  e.what = "block " + std::to_string(number) + ": " + e.what;
  e.path = path_;
  e.offset = offset;
  return e;
}

Result<std::span<const uint8_t>> ImageReader::NextBlock() {
  // Saved before ReadStored advances them, so an inflation error names this block and its frame
  // offset.
  const int64_t number = blockNumber_;
  const int64_t at = offset_;
  Result<int64_t> blockBytes = ReadStored(raw_ ? block_ : compressed_);
  if (!blockBytes) return blockBytes.error();
  if (*blockBytes == 0) return std::span<const uint8_t>{};
  if (raw_) return std::span<const uint8_t>(block_);
  const std::span<uint8_t> out(block_.data(), static_cast<size_t>(*blockBytes));
  if (Status st = InflateStored(inflater_, number, at, compressed_, out); !st) return st.error();
  return std::span<const uint8_t>(out);
}

Status ImageReader::SkipBlock() {
  const int64_t blockBytes = NextBlockLength((total_ - done_) * SectorSize);
  if (blockBytes == 0) return {};
  if (raw_) {
    // A raw skip reads nothing and only checks that the block's bytes lie inside the file.
    if (blockBytes > fileSize_ - offset_) {
      return ImageFault("sector data runs past the end of the file", path_, offset_);
    }
    Advance(blockBytes, blockBytes);
    return {};
  }
  // A compressed skip still reads the length field, so a damaged or oversized length fails here.
  Result<int64_t> length = ReadFrameLength();
  if (!length) return length.error();
  Advance(8 + *length, blockBytes);
  return {};
}

}  // namespace kvt
