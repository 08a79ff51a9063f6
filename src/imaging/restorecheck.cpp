#include "imaging/restorecheck.h"

#include "imaging/imageverify.h"

namespace kvt {
namespace {

// True when the frames of the compressed image at path, walked by
// StoredSectors alone, end exactly where its header puts the index table.
bool FramesLeadToIndex(IStorage& storage, const std::string& path) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader || reader->Raw() || reader->Header().IndexOffset <= 0) return false;
  while (!reader->AtEnd()) {
    if (!reader->SkipBlock().ok()) return false;
  }
  return reader->Offset() == reader->Header().IndexOffset;
}

// A file without the magic whose header is otherwise that of a finished
// compressed image (header size 65, an index table inside the file that
// matches the block frames) is an image with a damaged magic, not a raw
// sector dump.
bool IsImageWithDamagedMagic(IStorage& storage, const std::string& path) {
  Result<ImageReader> reader = ImageReader::Open(storage, path, ImageFormCheck::AssumeCompressed);
  if (!reader || reader->Header().HeaderSize != HeaderSize) return false;
  Result<ImageCheck> check =
      VerifyImage(storage, path, VerifyDepth::Frames, ImageFormCheck::AssumeCompressed);
  return check && check->HasIndex;
}

}  // namespace

Result<CheckedImage> CheckImageForRestore(IStorage& storage, const std::string& path) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) return reader.error();
  if (reader->Raw()) {
    if (IsImageWithDamagedMagic(storage, path)) {
      return Error{
          "damaged compressed image: its first eight bytes are not \"KVTImage\", but its "
          "header, index table and block frames are those of an image",
          path,
          0,
          {}};
    }
    return CheckedImage{std::move(*reader), {}, {}};
  }
  if (reader->Incomplete()) {
    Result<FoundBlocks> found = FindWholeBlocks(storage, *reader);
    if (!found) return found.error();
    return CheckedImage{std::move(*reader), {}, *found};
  }
  Result<ImageCheck> index = VerifyImage(storage, path, VerifyDepth::Index);
  if (index) return CheckedImage{std::move(*reader), {}, {}};
  // Walking the frames against the index names the entry that is wrong and
  // where its block really begins.
  Result<ImageCheck> frames = VerifyImage(storage, path, VerifyDepth::Frames);
  Error fault = frames ? index.error() : frames.error();
  if (!FramesLeadToIndex(storage, path)) return fault;
  return CheckedImage{std::move(*reader), std::move(fault), {}};
}

}  // namespace kvt
