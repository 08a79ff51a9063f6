// The clone run: copies a sector range of one device onto a sector range of
// another, block by block, without compression. Source sector
// SourceStart + i goes to destination sector DestStart + i; destination
// sectors past the source range's length stay as they were.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/devicerun.h"
#include "imaging/runhost.h"
#include "platform/locale.h"
#include "platform/storage.h"

namespace kvt {

struct CloneOptions {
  std::string SourcePath;   // opened read-only
  int64_t SourceStart = 0;  // 512-byte sectors, end exclusive
  int64_t SourceEnd = 0;
  std::string DestPath;  // opened for writing, claiming [DestStart, DestStart + source length)
  int64_t DestStart = 0;
  int64_t DestEnd = 0;
  std::string DestDescription;  // names the destination in the overwrite question
  bool WriteLogFile = false;
  // Folder of the log file (the current directory); empty means the
  // current directory itself.
  std::string LogFolder;
  bool Verify = false;  // read the copied range back afterwards and compare
};

// The name of the clone's log file for the short date `date`:
// "NOLDAK_Zazuzuv_Log <date>.txt" with characters a file name cannot hold
// replaced, inside `folder` (a "/" is put between them when missing).
std::string CloneLogFilePath(const std::string& folder, const std::string& date);

// Runs the clone with the dialog's values. The host's log is the dialog's
// log (and the content of the log file); the start time goes to the main
// memo. The dialog stays open in every case. With Verify a clone that
// copied the whole range reads it back before the log file is written; a
// difference makes the run fail.
RunResult RunClone(IStorage& storage, const ILocale& locale, IRunHost& host,
                   const DeviceRunTexts& texts, const CloneOptions& options);

}  // namespace kvt
