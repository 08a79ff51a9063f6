#include "imaging/restorerun.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/blockwrite.h"
#include "imaging/imagepipeline.h"
#include "imaging/imagereader.h"
#include "imaging/imageverify.h"
#include "imaging/progressreporter.h"
#include "imaging/restorecheck.h"
#include "imaging/selfwrite.h"
#include "imaging/verifywritten.h"
#include "strings/formattext.h"

namespace kvt {
namespace {

// The place of the restore's warning line, before the sector number.
constexpr char kPlace[] = " @:";

// Shows why the image cannot be restored and returns it as the error's
// text. An error without an offset is the file itself failing to open; any
// other names the damage and where.
Error RefuseImage(IRunHost& host, const DeviceRunTexts& texts, const Error& fault) {
  if (fault.offset < 0) {
    const std::string reason = fault.sys.text.empty() ? fault.what : fault.sys.text;
    const std::string text = FormatText(texts.CannotOpenImage, fault.path, reason);
    host.ShowError(texts.ErrorTitle, text);
    return Error{text, {}, -1, {}};
  }
  const std::string text = FormatText(texts.ImageRefused, fault.Message());
  host.Log(text);
  host.ShowError(texts.ErrorTitle, text);
  return Error{text, {}, -1, {}};
}

// An incomplete image: says so with the whole blocks found and asks
// whether to write them. False when there is nothing to write or the
// answer is No.
bool AcceptIncomplete(IRunHost& host, const DeviceRunTexts& texts, const std::string& path,
                      const FoundBlocks& found, std::string& text) {
  text = FormatText(texts.ImageIncomplete, path, std::to_string(found.Blocks),
                    std::to_string(found.Sectors));
  host.Log(text);
  if (found.Blocks == 0) {
    host.ShowError(texts.ErrorTitle, text);
    return false;
  }
  return host.AskYesNo(text + "\n" + texts.WriteFoundBlocks);
}

// Opens and checks the image (nothing has been opened for writing yet) and
// settles how it is read: a damaged index table is passed over with a
// warning, and the whole blocks of an incomplete image are read only when
// the user agrees.
Result<ImageReader> OpenCheckedImage(IStorage& storage, IRunHost& host, const DeviceRunTexts& texts,
                                     const std::string& path, bool& incomplete) {
  Result<CheckedImage> checked = CheckImageForRestore(storage, path);
  if (!checked) return RefuseImage(host, texts, checked.error());
  if (checked->DamagedIndex) {
    host.Log(FormatText(texts.IndexDamaged, checked->DamagedIndex->Message()));
  }
  if (checked->Incomplete) {
    std::string text;
    if (!AcceptIncomplete(host, texts, path, *checked->Incomplete, text)) {
      host.EnableControl(RunControl::Start, true);
      return Error{text, {}, -1, {}};
    }
    checked->Reader.ReadFoundSectors(checked->Incomplete->Sectors);
    incomplete = true;
  }
  return std::move(checked->Reader);
}

// The block loop and what it met. A reader thread reads the image's
// blocks ahead and workers inflate them while this thread writes them, in
// order.
class BlockRestore {
 public:
  BlockRestore(IRunHost& host, const DeviceRunTexts& texts, const RestoreOptions& options,
               ImageReader& image, IHandle& device)
      : host_(host), texts_(texts), o_(options), image_(image), device_(device) {}

  // Writes block after block until the image is done or a stop is
  // requested. False when positioning failed or the image turned out to be
  // damaged; the failure is reported and its text kept in `abortText`.
  bool Run();

  bool AtEnd() const { return done_ >= image_.TotalSectors(); }
  FailureSummary& Summary() { return summary_; }
  const std::string& AbortText() const { return abortText_; }
  // The target went away; there is nothing left to flush.
  bool TargetGone() const { return targetGone_; }

 private:
  bool Abort(std::string text);
  bool WriteBlock(std::span<const uint8_t> block, int64_t sector);

  IRunHost& host_;
  const DeviceRunTexts& texts_;
  const RestoreOptions& o_;
  ImageReader& image_;
  IHandle& device_;
  int64_t done_ = 0;  // image sectors written (or skipped by a failed write)
  FailureSummary summary_;
  std::string abortText_;
  bool targetGone_ = false;
};

bool BlockRestore::Run() {
  const int64_t total = image_.TotalSectors();
  const bool raw = image_.Raw();
  const int workers = raw ? 0 : PipelineWorkers(o_.Threads);
  std::vector<BlockInflater> inflaters(static_cast<size_t>(workers));
  BlockPipeline pipeline(workers, ImageStoredReader(image_), ImageInflateWork(image_, inflaters));
  ProgressReporter progress(host_);
  while (!host_.StopRequested() && !AtEnd()) {
    const int64_t deviceSector = o_.TargetStart + done_;
    if (!device_.Seek(deviceSector * SectorSize)) {
      abortText_ =
          ReportSeekFailure(host_, texts_, o_.TargetPath, deviceSector, device_.LastError());
      return false;
    }
    PipelineBlock* block = pipeline.Next();
    if (block == nullptr) break;
    if (block->ReadFailed || block->WorkFailed) {
      const std::string fault = block->Fault.Message();
      pipeline.Release(block);
      return Abort(FormatText(texts_.ImageAborted, fault));
    }
    const bool written = WriteBlock(raw ? block->Input : block->Output, done_);
    done_ += block->Bytes / SectorSize;
    pipeline.Release(block);
    if (!written) return false;
    if (AtEnd()) break;
    progress.Report({.Done = done_ * SectorSize, .Total = total * SectorSize});
    host_.PumpEvents();
  }
  progress.Flush();
  return true;
}

bool BlockRestore::Abort(std::string text) {
  host_.Log(text);
  host_.ShowError(texts_.ErrorTitle, text);
  abortText_ = std::move(text);
  return false;
}

// False when the target went away: the run ends there.
bool BlockRestore::WriteBlock(std::span<const uint8_t> block, int64_t sector) {
  const int64_t origin = o_.TargetStart;
  const std::vector<SectorWriteFailure> failed = WriteBlockThrough(device_, origin + sector, block);
  // The lines count from the start of the image.
  abortText_ =
      HandleUnwrittenSectors(host_, texts_, o_.TargetPath, kPlace, origin, failed, summary_);
  targetGone_ = !abortText_.empty();
  return !targetGone_;
}

}  // namespace

RunResult RunRestore(IStorage& storage, IRunHost& host, const DeviceRunTexts& texts,
                     const RestoreOptions& options) {
  const std::string onto =
      RefuseWriteOntoRead(storage, host, texts, WholePath(options.ImageFileName),
                          {options.TargetPath, options.TargetStart, options.TargetEnd});
  if (!onto.empty()) return {RunOutcome::Refused, onto};
  if (!ConfirmOverwrite(host, texts, options.TargetDescription)) {
    return {RunOutcome::Refused, {}};
  }
  bool incomplete = false;
  Result<ImageReader> image =
      OpenCheckedImage(storage, host, texts, options.ImageFileName, incomplete);
  if (!image) return {RunOutcome::Refused, image.error().what};
  const int64_t total = image->TotalSectors();
  // Checked before the device is opened, so a refused target is never
  // opened for writing at all.
  if (!CheckTargetSize(host, texts, options.TargetEnd - options.TargetStart, total)) {
    return {RunOutcome::Refused, texts.TooSmall};
  }
  auto device =
      storage.Open(options.TargetPath, {Access::ReadWrite, Disposition::OpenExisting,
                                        options.TargetStart, options.TargetStart + total});
  if (!device) {
    host.ShowSystemError(device.error().Message());
    host.EnableControl(RunControl::Start, true);
    return {RunOutcome::Failed, device.error().Message()};
  }

  host.EnableControl(RunControl::Start, false);
  host.Log(texts.Starting);
  BlockRestore restore(host, texts, options, *image, **device);
  const bool completedLoop = restore.Run();
  const bool complete = restore.AtEnd();
  if (!restore.TargetGone()) SyncTarget(**device, texts, options.TargetPath, restore.Summary());
  device->reset();
  host.EnableControl(RunControl::Start, true);

  const std::string failures = ReportFailures(host, texts, restore.Summary());
  std::optional<RunResult> verified;
  // An incomplete image has no index to read its blocks back by; its
  // restore already ends as "not every sector" (exit 4).
  if (options.Verify && completedLoop && complete && !incomplete) {
    verified = VerifyRestored(storage, host, texts, options.ImageFileName, options.TargetPath,
                              options.TargetStart);
  }
  if (!completedLoop || !failures.empty()) {
    std::string message = restore.AbortText();
    if (!failures.empty()) message += (message.empty() ? "" : "\n") + failures;
    return WithVerify({RunOutcome::Failed, message}, verified);
  }
  if (verified) return *verified;
  host.CloseDialog();
  RunResult result{complete ? RunOutcome::Done : RunOutcome::Stopped, {}};
  result.IncompleteImage = incomplete;
  return result;
}

}  // namespace kvt
