#include "imaging/imageparts.h"

#include <algorithm>

#include "disk/globaltypes.h"

namespace kvt {

std::vector<ImagePart> ImageParts(const TKVTHeader& header) {
  std::vector<ImagePart> parts;
  // Values read from a file: a negative first sector has no meaning, and
  // keeping it out keeps every difference below in range.
  if (header.SourceKind != dkPhysicalReded || header.FirstSector < 0) return parts;
  const int64_t first = header.FirstSector;
  const int64_t stored = header.StoredSectors;
  const std::vector<int64_t>& starts = header.PartitionStarts;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] < first || starts[i] - first >= stored) continue;
    const int64_t begin = starts[i] - first;  // sectors into the image
    int64_t end = stored;
    for (int64_t other : starts) {
      if (other > starts[i]) end = std::min(end, other - first);
    }
    parts.push_back({static_cast<int>(i + 1), begin * SectorSize, (end - begin) * SectorSize});
  }
  return parts;
}

}  // namespace kvt
