// What an incomplete image holds: the whole blocks that a run which never
// finished (killed, or the machine lost power) flushed before it ended.
// Its header has no index table and StoredSectors 0, so the blocks are
// found by walking their frames from the first block position.
#pragma once

#include <cstdint>

#include "imaging/imagereader.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

struct FoundBlocks {
  int64_t Blocks = 0;   // whole frames, back to back from the first block position
  int64_t Sectors = 0;  // the sectors they hold, by the sizing rule
  int64_t DataEnd = 0;  // offset just past the last whole frame
  // Bytes past DataEnd: a frame cut short by the end of the file, or bytes
  // that are no frame at all.
  int64_t TrailingBytes = 0;
};

// Walks the frames of the incomplete image `image` (Incomplete() is true):
// a frame counts when its length field is valid and all its bytes are in
// the file; the walk ends at the first one that is not. Blocks hold 128
// sectors each, except the one-sector blocks that end a range; those can
// only be the last frames, so the last frames (at most 127) are inflated
// to tell them apart. Fails only when the file cannot be read.
Result<FoundBlocks> FindWholeBlocks(IStorage& storage, const ImageReader& image);

}  // namespace kvt
