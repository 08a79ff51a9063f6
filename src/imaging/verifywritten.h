// The verify pass a restore, clone or create run makes on request once it
// has written everything: it reads back what was written, from the medium
// rather than the page cache, and compares it with what was meant to be
// written. The pass shows its own progress, can be stopped like the run,
// and names the first differing sector and the count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/devicerun.h"
#include "imaging/runhost.h"
#include "platform/storage.h"

namespace kvt {

// A range of sectors that was written, and where the expected bytes come
// from. For a clone (and a raw image) they are read from the source again;
// source sectors that cannot be read are expected as the zeros the run
// wrote for them, so they are not mismatches.
struct WrittenRange {
  std::string Path;   // device or file that was written
  int64_t Start = 0;  // its first written sector
  int64_t Sectors = 0;
};

// Reads the image's sectors back from targetPath, where they were written
// from targetStart on, and compares them with its blocks. Nothing
// when every sector matches (after logging so); otherwise the run's result:
// Failed with the lines shown, or Stopped when a stop request ended the
// pass.
std::optional<RunResult> VerifyRestored(IStorage& storage, IRunHost& host,
                                        const DeviceRunTexts& texts, const std::string& image,
                                        const std::string& targetPath, int64_t targetStart);

// Reads the range back and compares it with sectors [sourceStart, ...) of
// sourcePath, read again.
std::optional<RunResult> VerifyCopied(IStorage& storage, IRunHost& host,
                                      const DeviceRunTexts& texts, const std::string& sourcePath,
                                      int64_t sourceStart, const WrittenRange& written);

// Reads a finished compressed image back: its index table must match its
// blocks and every block must inflate to its size, holding `sectors`
// sectors in all.
std::optional<RunResult> VerifyImageFile(IStorage& storage, IRunHost& host,
                                         const DeviceRunTexts& texts, const std::string& image,
                                         int64_t sectors);

// A run's result once its verify pass is known: the pass's result when the
// run itself was done, else the run's with the pass's lines added.
RunResult WithVerify(RunResult run, const std::optional<RunResult>& verified);

}  // namespace kvt
