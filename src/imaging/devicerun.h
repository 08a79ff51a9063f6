// Pieces the restore and the clone run share: their outcome, the texts
// they show, the confirmation with the size check, the progress step, and
// the tally of sectors that failed with its closing summary.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/blockwrite.h"
#include "imaging/runhost.h"
#include "imaging/verifytexts.h"
#include "platform/result.h"
#include "platform/storage.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"

namespace kvt {

// How a run ended, for the front ends (the command line maps it to its
// exit status).
enum class RunOutcome {
  Done,     // every sector transferred
  Stopped,  // a stop request ended it early; what was transferred is sound
  Failed,   // an error ended it, or sectors could not be read or written
  Refused,  // declined or refused before the target was opened for writing
};

struct RunResult {
  RunOutcome Outcome = RunOutcome::Done;
  // What went wrong, for a front end to print: the text shown, or the
  // system's reason behind a box that shows only a fixed text. Empty when
  // Done or Stopped, and when the user declined.
  std::string Message;
  // Source sectors that could not be read and were stored or written as
  // zeros; a run that is Done with some is done, but not every sector
  // could be read.
  int64_t UnreadableSectors = 0;
  // A restore that wrote the whole blocks of an incomplete image: done,
  // but the image did not hold every sector of its source.
  bool IncompleteImage = false;
};

// The texts the restore and clone runs show, in the active language.
struct DeviceRunTexts {
  std::string Overwrite;          // StrSOverwrite, "%s": the target's description
  std::string TooSmall;           // strSPARTIONTOSMALL
  std::string TooSmallTitle;      // strSPARTIONTOSMALLTitle
  std::string BadSector;          // strSBADSingleSECTOR
  std::string ErrorTitle;         // strSTitleERROR
  std::string CannotOpenFile;     // strSCannotopenfile
  std::string CloneFinished;      // StrSInitCloneRededNew
  std::string Starting;           // strSRestoreStarting, "Starting..."
  std::string SeekFailed;         // strSRunSeekFailed: device, sector, reason
  std::string SourceGone;         // strSRunSourceGone: device, sector, reason
  std::string TargetGone;         // strSRunTargetGone: device, sector, reason
  std::string SyncFailed;         // strSRunSyncFailed: device, reason
  std::string UnwrittenSummary;   // strSRunUnwrittenSectors: count, first sector
  std::string UnreadableStored;   // strSRunUnreadableStored: count
  std::string WriteFailedReason;  // strSRunWriteFailedReason: device, reason
  std::string ImageRefused;       // strSImageDamagedRefused: the fault
  std::string ImageAborted;       // strSImageDamagedAborted: the fault
  std::string CannotOpenImage;    // strSCannotOpenImageFile: path, reason
  std::string IndexDamaged;       // strSImageIndexDamaged: the fault
  std::string ImageIncomplete;    // strSImageIncomplete: path, blocks, sectors
  std::string WriteFoundBlocks;   // strSImageWriteFound
  VerifyTexts Verify;             // the verify pass after the run
  std::string WritesOntoSource;   // strSRunWritesOntoSource: written path, read path
};

// The texts from the message strings and, for the rows the runs add, from
// the catalogue in the active language.
DeviceRunTexts LoadDeviceRunTexts(const KVTStrings& strings, const MessageCatalogue& catalogue,
                                  const LanguageDispatcher& languages);

// The overwrite question naming the target's `description`; true for Yes.
[[nodiscard]] bool ConfirmOverwrite(IRunHost& host, const DeviceRunTexts& texts,
                                    const std::string& description);
// True when a range of `availableSectors` can hold `neededSectors`; else
// shows the too-small box, enables Start and returns false.
[[nodiscard]] bool CheckTargetSize(IRunHost& host, const DeviceRunTexts& texts,
                                   int64_t availableSectors, int64_t neededSectors);

// A log line for a sector a run could not transfer: the warning text, the
// place ("Source Reded @:" or " @:") and the sector number.
std::string BadSectorLine(const DeviceRunTexts& texts, const std::string& place, int64_t sector);

// Reports a failed positioning inside a block loop (log line and error box:
// device, sector, the system's reason) and returns the text.
std::string ReportSeekFailure(IRunHost& host, const DeviceRunTexts& texts,
                              const std::string& device, int64_t sector, const SysError& reason);

// The same for a source whose block could not be read: a failed positioning,
// or, when `gone`, the device went away during a read (unplugged, detached).
std::string ReportSourceFailure(IRunHost& host, const DeviceRunTexts& texts,
                                const std::string& device, int64_t sector, const SysError& reason,
                                bool gone);

// Sectors a run could not transfer: how many and the first one.
class SectorTally {
 public:
  void Add(int64_t firstSector, int64_t count);
  int64_t Count() const { return count_; }
  int64_t First() const { return first_; }
  bool Empty() const { return count_ == 0; }

 private:
  int64_t count_ = 0;
  int64_t first_ = -1;
};

// The summary of what a run could not write: the unwritten sectors, plus
// the flush failure when there was one. Empty when nothing failed.
// Unreadable source sectors are no failure of the run; they end its log
// with their own line (UnreadableLine).
struct FailureSummary {
  SectorTally Unwritten;
  std::string WriteFailure;  // the first failed write's device and reason, formatted
  std::string SyncFailure;   // already formatted; empty when the flush worked

  bool Empty() const { return Unwritten.Empty() && SyncFailure.empty(); }
  // The lines, in order: unwritten, its reason, flush.
  std::vector<std::string> Lines(const DeviceRunTexts& texts) const;
};

// The closing line of a run that stored or wrote `count` unreadable
// sectors as zeros.
std::string UnreadableLine(const DeviceRunTexts& texts, int64_t count);

// Logs a warning line `place` + sector for every sector a block write
// could not write, numbered from `origin` (the logged number is the
// device sector less `origin`), and adds them to `summary`, which keeps
// the first failure's reason for `device`.
void LogUnwrittenSectors(IRunHost& host, const DeviceRunTexts& texts, const std::string& device,
                         const std::string& place, int64_t origin,
                         std::span<const SectorWriteFailure> failed, FailureSummary& summary);

// The write failures of one block: logged one by one as above or, when the
// target went away, reported like ReportSourceFailure, which ends the run.
// Returns that report's text; empty when the run may go on.
std::string HandleUnwrittenSectors(IRunHost& host, const DeviceRunTexts& texts,
                                   const std::string& device, const std::string& place,
                                   int64_t origin, std::span<const SectorWriteFailure> failed,
                                   FailureSummary& summary);

// Flushes `target` (fsync); a failure is recorded in `summary` as a write
// failure naming `device`.
void SyncTarget(IHandle& target, const DeviceRunTexts& texts, const std::string& device,
                FailureSummary& summary);

// Logs every summary line and shows them together in one error box (lines
// separated by "\n"). Returns the box's text; empty when nothing failed.
std::string ReportFailures(IRunHost& host, const DeviceRunTexts& texts,
                           const FailureSummary& summary);

}  // namespace kvt
