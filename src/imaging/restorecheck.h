// What a restore learns about its image before anything is opened for
// writing: whether it can be restored at all, and how.
#pragma once

#include <optional>
#include <string>

#include "imaging/imagereader.h"
#include "imaging/incompleteimage.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

struct CheckedImage {
  ImageReader Reader;
  // Set when only the index table is damaged: the block frames lead
  // cleanly from the first block to the table, so the blocks are read by
  // their frames, which is all a restore needs. The fault found in the index.
  std::optional<Error> DamagedIndex;
  // Set when the run that made the image did not finish: the whole blocks
  // found. The reader delivers none of them until told to
  // (ImageReader::ReadFoundSectors).
  std::optional<FoundBlocks> Incomplete;
};

// Opens the image at path and checks what can be checked without
// inflating its blocks. Fails when the file cannot be opened (the error's
// offset is -1) or is damaged (the offset of the damage): a header, start
// list or frame that does not fit, an index table that disagrees with
// frames which do not lead to it either, or a file whose magic is damaged
// but whose header, index table and frames are those of a compressed
// image. Any other file without the magic is a raw image.
Result<CheckedImage> CheckImageForRestore(IStorage& storage, const std::string& path);

}  // namespace kvt
