// The partitions of a whole-drive image as ranges of its stored bytes, so
// that each can be served as a file of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/kvttypes.h"

namespace kvt {

struct ImagePart {
  int Number = 0;  // from 1, the entry's place in PartitionStarts
  int64_t FirstByte = 0;
  int64_t Bytes = 0;
};

// For an image of a physical drive: one part per PartitionStarts entry,
// from its start to the next larger start or the end of the stored
// sectors. The starts are sectors of the drive, the stored sectors begin at
// FirstSector. Entries before FirstSector or at or past the stored end are
// left out (their numbers stay unused). Empty for every other kind.
std::vector<ImagePart> ImageParts(const TKVTHeader& header);

}  // namespace kvt
