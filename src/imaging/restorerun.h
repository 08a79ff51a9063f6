// The restore run: writes the sectors an image file holds (compressed or
// raw) onto a sector range of a device. Image sector i goes to device
// sector TargetStart + i; nothing inside the data is adjusted.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/devicerun.h"
#include "imaging/runhost.h"
#include "platform/storage.h"

namespace kvt {

struct RestoreOptions {
  std::string TargetPath;   // device opened for writing
  int64_t TargetStart = 0;  // 512-byte sectors, end exclusive
  int64_t TargetEnd = 0;
  std::string ImageFileName;
  std::string TargetDescription;  // names the target in the overwrite question
  bool Verify = false;            // read everything back afterwards and compare
  int Threads = 0;                // inflating workers; 0: one per core
};

// Runs the restore with the dialog's values. A damaged image is refused
// before the device is opened when its header, partition start list or
// index table shows it; damage met later ends the run with the offset
// named. When only the index table is damaged and the block frames lead
// cleanly to it, the blocks are written by their frames after one warning
// line. An incomplete image (its run never finished) is named with the
// whole blocks found, which are written only when the user agrees. The
// dialog is closed only when the run completed or was stopped without any
// failure; otherwise it stays open so its log can be read.
// With Verify a restore that wrote every sector reads them back and
// compares them with the image; a difference makes the run fail.
RunResult RunRestore(IStorage& storage, IRunHost& host, const DeviceRunTexts& texts,
                     const RestoreOptions& options);

}  // namespace kvt
