// Checks the structure of an image file without restoring it: the cheap
// pre-check of a restore and the verification of an image's info.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/imagereader.h"
#include "imaging/incompleteimage.h"
#include "platform/result.h"
#include "platform/storage.h"

namespace kvt {

enum class VerifyDepth {
  // The header, PartitionStarts and, when the header names one, the index
  // table alone: its entries must step from the first block position by
  // plausible frame sizes (8 + L, L from 1 to the largest zlib stream of a
  // block) up to IndexOffset. No block is read. Without an index, as Frames.
  Index,
  Frames,   // every block's length field against the limits and the file size
  Inflate,  // as Frames, and every block inflates to exactly its size
};

// What a verified image holds.
struct ImageCheck {
  bool Raw = false;  // no magic: nothing to check beyond the size
  int64_t FileSize = 0;
  int64_t StoredSectors = 0;  // raw: the file's whole sectors
  int64_t Blocks = 0;         // blocks holding the stored sectors
  int64_t DataEnd = 0;        // offset just past the last block
  bool HasIndex = false;      // IndexOffset and IndexSize set
  // Written in virtual mode: no blocks, an index of the blocks it would
  // have held.
  bool Virtual = false;
  // Bytes past the index table, or past the last block when there is no
  // index (a run that stopped before writing its index leaves such bytes).
  int64_t TrailingBytes = 0;
  // Left by a run that never finished (ImageReader::Incomplete): the whole
  // blocks found after the header. StoredSectors and Blocks are then 0.
  bool Incomplete = false;
  FoundBlocks Found;
};

// Told after every block walked: the sectors walked so far and the image's
// total. Returning false stops the walk, which then fails.
using VerifyProgress = std::function<bool(int64_t sectorsDone, int64_t totalSectors)>;

// Walks the image at path and returns the first fault found, with its byte
// offset: a header or PartitionStarts that does not fit, a block length
// that is not positive, exceeds any block's zlib stream or runs past the
// end of the file, a block that does not inflate to its size (Inflate),
// and, when the header's IndexOffset and IndexSize are set, an index table
// that disagrees with the header, the blocks or the file size. An
// incomplete image is no fault: its whole blocks are found (and inflated,
// at Inflate) and reported in the check.
Result<ImageCheck> VerifyImage(IStorage& storage, const std::string& path, VerifyDepth depth,
                               ImageFormCheck form = ImageFormCheck::ByMagic,
                               const VerifyProgress& progress = {});

}  // namespace kvt
