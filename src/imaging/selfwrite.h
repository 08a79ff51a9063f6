// The refusal of a run that would write onto what it reads: an image file
// on the drive range being imaged, a clone onto an overlapping range of
// its own source, a restore onto the device holding the image file.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/devicerun.h"
#include "imaging/runhost.h"
#include "platform/storage.h"

namespace kvt {

// Sectors [Start, End) of the device or file at Path.
struct PathRange {
  std::string Path;
  int64_t Start = 0;
  int64_t End = 0;
};

// The whole of a path, for a file that is read or written from its start
// to its end.
PathRange WholePath(const std::string& path);

// True when writing `written` would change a sector of `read`, as far as
// the storage can tell where the two paths' bytes live.
bool WritesOntoRead(IStorage& storage, const PathRange& read, const PathRange& written);

// Checks the two ranges before a run opens anything for writing. When they
// overlap: logs and shows the refusal naming both paths, enables Start and
// returns the text; else returns an empty text.
std::string RefuseWriteOntoRead(IStorage& storage, IRunHost& host, const DeviceRunTexts& texts,
                                const PathRange& read, const PathRange& written);

}  // namespace kvt
