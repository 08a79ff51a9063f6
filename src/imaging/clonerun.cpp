/*
 * Copies a sector range of one device onto another and reports what went wrong along the way.
 * RunClone refuses a destination range that overlaps the source range, asks before overwriting,
 * checks the target size, opens the destination and then the source, and hands both to BlockCopy.
 * BlockCopy pulls blocks from a pipeline whose only stage is a SourceBlockReader. Short reads are
 * finished on this thread. Each block is then written at the matching destination sector through
 * WriteBlockThrough, with the source and destination counters advancing together. Afterwards the
 * target is synced unless it went away, failures are reported, the copy is optionally verified and
 * the log file saved.
 */
#include "imaging/clonerun.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/blockread.h"
#include "imaging/blockwrite.h"
#include "imaging/kvttypes.h"
#include "imaging/logfile.h"
#include "imaging/progressreporter.h"
#include "imaging/selfwrite.h"
#include "imaging/verifywritten.h"

namespace kvt {
namespace {

// The clone's own forms of the warning line: the text is followed directly
// by the place and the sector number.
constexpr char kSourcePlace[] = "Source Reded @:";
// Passed to HandleUnwrittenSectors as the place text of each unwritten destination sector's line.
constexpr char kDestinationPlace[] = "Destination Reded @:";
// CloneLogFilePath joins this prefix, the date and ".txt" before SafeFileName runs, so the
// prefix's characters go through it too.
constexpr char kLogFilePrefix[] = "NOLDAK_Zazuzuv_Log ";

// Shows the system's text for a device that cannot be opened and lets the
// user start again.
RunResult OpenFailed(IRunHost& host, const Error& error) {
  const std::string text = error.Message();
  host.ShowSystemError(text);
  // RunClone disables Start before opening the devices, so an open failure must turn it back on
  // here.
  host.EnableControl(RunControl::Start, true);
  return {RunOutcome::Failed, text};
}

// The block loop and what it met. A reader thread reads the source ahead
// while this thread writes, in order.
class BlockCopy {
 public:
  BlockCopy(IRunHost& host, const DeviceRunTexts& texts, const CloneOptions& options,
            IHandle& source, IHandle& destination)
      : host_(host), texts_(texts), o_(options), source_(source), destination_(destination) {}

  // Copies block after block until the range is done or a stop is
  // requested. False when positioning failed; the failure is reported and
  // its text kept in `abortText`.
  bool Run();

  // sourceSector_ advances only after a block is copied, sectors left as zeros included. After a
  // failed block it still names that block's first sector, so this count excludes the failed
  // block.
  int64_t CopiedSectors() const { return sourceSector_ - o_.SourceStart; }
  int64_t UnreadableSectors() const { return unreadable_; }
  FailureSummary& Summary() { return summary_; }
  const std::string& AbortText() const { return abortText_; }
  // The destination went away; there is nothing left to flush.
  bool DestinationGone() const { return destinationGone_; }

 private:
  bool CopyBlock(BlockPipeline& pipeline, PipelineBlock& block);
  bool WriteBlock(std::span<const uint8_t> block);

  IRunHost& host_;
  const DeviceRunTexts& texts_;
  const CloneOptions& o_;
  IHandle& source_;
  IHandle& destination_;
  // These initializers read o_, which works only because o_ is declared above them; moving the
  // fields would read an unbound reference.
  int64_t sourceSector_ = o_.SourceStart;
  int64_t destinationSector_ = o_.DestStart;
  FailureSummary summary_;
  int64_t unreadable_ = 0;
  std::string abortText_;
  bool destinationGone_ = false;
};

// remaining counts the bytes not yet handed out by the pipeline. Reaching zero ends the loop even
// if sourceSector_ has not yet been compared with SourceEnd.
bool BlockCopy::Run() {
  const int64_t total = o_.SourceEnd - o_.SourceStart;
  int64_t remaining = total * SectorSize;
  // Built with zero workers and no work function, so blocks come from the reader alone, with
  // nothing done to them between reading and writing.
  BlockPipeline pipeline(0, SourceBlockReader(source_, o_.SourceStart, o_.SourceEnd));
  ProgressReporter progress(host_);
  while (!host_.StopRequested() && sourceSector_ < o_.SourceEnd) {
    host_.PumpEvents();
    PipelineBlock* block = pipeline.Next();
    // A null block means the pipeline has nothing more; the loop ends and Run still reports
    // success.
    if (block == nullptr) break;
    const int64_t length = block->Bytes;
    remaining -= length;
    const bool copied = CopyBlock(pipeline, *block);
    // Released before the failure return, so a failed block is handed back to the pipeline as
    // well.
    pipeline.Release(block);
    if (!copied) return false;
    // Advancing only after a successful copy keeps both counters at the failed block's first
    // sector for the failure reports.
    sourceSector_ += length / SectorSize;
    destinationSector_ += length / SectorSize;
    // The last block skips the per-block report; Flush below delivers the final state.
    if (remaining == 0) break;
    // For 1000 sectors (512000 bytes), after a first block of 256 sectors remaining is 380928 and
    // Done is 131072.
    progress.Report({.Done = total * SectorSize - remaining, .Total = total * SectorSize});
    host_.PumpEvents();
  }
  progress.Flush();
  return true;
}

bool BlockCopy::CopyBlock(BlockPipeline& pipeline, PipelineBlock& block) {
  // A failed positioning or a vanished source; ReportSourceFailure reports it, and its returned
  // text becomes the run's message.
  if (block.ReadFailed) {
    abortText_ = ReportSourceFailure(host_, texts_, o_.SourcePath, sourceSector_, block.Fault.sys,
                                     block.SourceGone);
    return false;
  }
  if (block.NeedsCaller) {
    // sourceSector_ is this block's first sector, since it has not been advanced yet. Each bad
    // sector is logged and counted through the callback; finished.badSectors goes unused here.
    const BlockReadResult finished = FinishShortRead(
        source_, sourceSector_, block.Input, block.Got, host_, [this](int64_t sector) {
          host_.Log(BadSectorLine(texts_, kSourcePlace, sector));
          ++unreadable_;
        });
    if (finished.sourceGone) {
      abortText_ = ReportSourceFailure(host_, texts_, o_.SourcePath, sourceSector_,
                                       finished.goneError, true);
      return false;
    }
    // The fallback reads use the same source handle as the reader, so the reader is resumed only
    // once they are done.
    pipeline.Resume();
  } else {
    host_.PumpEvents();
  }
  // Positioned per block, since the write that follows takes its offset from the handle's
  // position.
  if (!destination_.Seek(destinationSector_ * SectorSize)) {
    abortText_ =
        ReportSeekFailure(host_, texts_, o_.DestPath, destinationSector_, destination_.LastError());
    return false;
  }
  host_.PumpEvents();
  return WriteBlock(block.Input);
}

// False when the destination went away: the copy ends there.
bool BlockCopy::WriteBlock(std::span<const uint8_t> block) {
  const std::vector<SectorWriteFailure> failed =
      WriteBlockThrough(destination_, destinationSector_, block);
  if (failed.empty()) {
    host_.PumpEvents();
    return true;
  }
  // HandleUnwrittenSectors records the failures in summary_. A non-empty text ends the copy; with
  // an empty one the copy goes on and the sectors are reported at the end through ReportFailures.
  abortText_ =
      HandleUnwrittenSectors(host_, texts_, o_.DestPath, kDestinationPlace, 0, failed, summary_);
  destinationGone_ = !abortText_.empty();
  return !destinationGone_;
}

void SaveCloneLog(IStorage& storage, const ILocale& locale, IRunHost& host,
                  const DeviceRunTexts& texts, const CloneOptions& options) {
  // The log's name carries the locale's short date of the moment of saving.
  const std::string path = CloneLogFilePath(options.LogFolder, locale.ShortDate(locale.Now()));
  const Status saved = SaveLogFile(storage, path, host.LogText());
  // A failed save is only shown; the run's outcome does not change.
  if (!saved) host.ShowError(texts.ErrorTitle, saved.error().Message());
}

}  // namespace

std::string CloneLogFilePath(const std::string& folder, const std::string& date) {
  const std::string name = SafeFileName(kLogFilePrefix + date + ".txt");
  // Folder "logs" gives "logs/<name>", folder "logs/" the same, and an empty folder the bare name;
  // only the name is passed through SafeFileName.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

RunResult RunClone(IStorage& storage, const ILocale& locale, IRunHost& host,
                   const DeviceRunTexts& texts, const CloneOptions& options) {
  // A reversed range counts as zero sectors, so the destination range claimed below is empty
  // rather than negative.
  const int64_t length = std::max<int64_t>(options.SourceEnd - options.SourceStart, 0);
  const std::string onto = RefuseWriteOntoRead(
      storage, host, texts, {options.SourcePath, options.SourceStart, options.SourceEnd},
      {options.DestPath, options.DestStart, options.DestStart + length});
  if (!onto.empty()) return {RunOutcome::Refused, onto};
  // Declining gives Refused with an empty message, unlike the refusal above.
  if (!ConfirmOverwrite(host, texts, options.DestDescription)) return {RunOutcome::Refused, {}};
  host.EnableControl(RunControl::ShadowCopy, false);
  const int64_t total = std::max<int64_t>(options.SourceEnd - options.SourceStart, 0);
  // The destination's capacity is DestEnd - DestStart, compared with the source length.
  if (!CheckTargetSize(host, texts, options.DestEnd - options.DestStart, total)) {
    return {RunOutcome::Refused, texts.TooSmall};
  }
  host.EnableControl(RunControl::Start, false);
  host.AppendMainMemo(locale.LongTime(locale.Now()));

  // The destination is opened first, claiming exactly the sectors the copy writes; a failure here
  // leaves the source unopened.
  auto destination = storage.Open(options.DestPath, {Access::ReadWrite, Disposition::OpenExisting,
                                                     options.DestStart, options.DestStart + total});
  if (!destination) return OpenFailed(host, destination.error());
  auto source = storage.Open(options.SourcePath, {Access::Read, Disposition::OpenExisting});
  if (!source) return OpenFailed(host, source.error());

  BlockCopy copy(host, texts, options, **source, **destination);
  const bool completedLoop = copy.Run();
  // SyncTarget runs before ReportFailures, so failures it puts into the summary appear in the
  // report.
  if (!copy.DestinationGone()) SyncTarget(**destination, texts, options.DestPath, copy.Summary());
  // Both handles are closed before verification, which opens the devices again by path.
  destination->reset();
  source->reset();
  host.EnableControl(RunControl::Start, true);

  RunResult result;
  result.UnreadableSectors = copy.UnreadableSectors();
  const std::string failures = ReportFailures(host, texts, copy.Summary());
  if (completedLoop) host.Log(texts.CloneFinished);
  if (result.UnreadableSectors > 0) host.Log(UnreadableLine(texts, result.UnreadableSectors));
  std::optional<RunResult> verified;
  // Only a copy that ended normally and covered the whole range is read back; a stopped copy is
  // not.
  if (options.Verify && completedLoop && copy.CopiedSectors() == total) {
    verified = VerifyCopied(storage, host, texts, options.SourcePath, options.SourceStart,
                            {options.DestPath, options.DestStart, total});
  }
  // Saved after verification so the log file holds its lines too.
  if (options.WriteLogFile) SaveCloneLog(storage, locale, host, texts, options);
  if (!completedLoop || !failures.empty()) {
    result.Outcome = RunOutcome::Failed;
    result.Message = copy.AbortText();
    // The abort text and the failure report are joined by a newline, with no leading newline when
    // there was no abort text.
    if (!failures.empty()) result.Message += (result.Message.empty() ? "" : "\n") + failures;
  } else if (copy.CopiedSectors() < total) {
    // The loop ended without failure but short of the range: a stop was requested.
    result.Outcome = RunOutcome::Stopped;
  }
  return WithVerify(result, verified);
}

}  // namespace kvt
