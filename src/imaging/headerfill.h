// The image header the create flow fills for a chosen source, before the
// create run completes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disk/globaltypes.h"
#include "imaging/kvttypes.h"
#include "platform/storage.h"

namespace kvt {

// The header for the sectors [start, end) of the source at devicePath of
// the given kind (TRededKind). A partition, floppy or logical drive gets one
// partition start; a physical drive, and any kind not named, is stored as a
// physical drive whose partition starts and valid end come from a scan of
// the drive's current layout: every entry in use that ends at or before
// `end`, in layout order. A drive that cannot be probed gets no partition
// starts and valid end 0. `pumpEvents`, when given, is called after every
// counted entry. StoredSectors, IndexOffset and IndexSize stay 0.
TKVTHeader FillCreateHeader(IStorage& storage, const std::string& devicePath, uint8_t kind,
                            int64_t start, int64_t end,
                            const std::function<void()>& pumpEvents = {});

// The same for a list record, over its StartSector and EndSector.
TKVTHeader FillCreateHeader(IStorage& storage, const TBigRededInformation& record,
                            const std::function<void()>& pumpEvents = {});

// True when [start, end) holds no whole sector: there is nothing to read.
inline bool IsEmptyRange(int64_t start, int64_t end) { return end - start < 1; }

}  // namespace kvt
