/*
 * Creates an image file from a sector range of a source device. RunCreate drives one CreateRun
 * through a fixed sequence: disable the dialog's controls, refuse writing onto the source, judge
 * the target volume, confirm replacing an existing image, open the source, and only then delete
 * and create the image through an ImageWriter. ReadLoop pulls blocks from a pipeline of a
 * SourceBlockReader and compression workers, finishes short reads and compresses those blocks on
 * this thread, then stores blocks in order, flushing when the buffer grows past its limit.
 * FinishImage, ReportEnd, verification and PublishLog follow. Throughout, failed_, remaining_,
 * current_ and result_ carry the state between the steps.
 */
#include "imaging/createrun.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "disk/globaltypes.h"
#include "imaging/blockcodec.h"
#include "imaging/blockpipeline.h"
#include "imaging/blockread.h"
#include "imaging/createchecks.h"
#include "imaging/imagereader.h"
#include "imaging/imagewriter.h"
#include "imaging/logfile.h"
#include "imaging/progressreporter.h"
#include "imaging/selfwrite.h"
#include "imaging/verifywritten.h"
#include "strings/formattext.h"

namespace kvt {
namespace {

// The system's reason of an error, or the whole error when it has none.
std::string Reason(const Error& error) {
  // Falls back to the whole message when the system gave no text.
  return error.sys.text.empty() ? error.Message() : error.sys.text;
}

class CreateRun {
 public:
  // opt_ is a copy, since CreateImageFile rebases its range and header for logical drives.
  CreateRun(const CreateRunContext& context, CreateRunOptions options)
      : ctx_(context), host_(context.host), texts_(context.texts), opt_(std::move(options)) {}

  CreateRunResult Run();

 private:
  bool Raw() const { return opt_.Compression == CreateCompression::Raw; }
  void Enable(std::initializer_list<RunControl> controls, bool enabled);
  // Every exit goes through here; TotalWritten is filled in only once a writer exists.
  CreateRunResult End(RunOutcome outcome, std::string message = {});

  std::optional<CreateRunResult> CheckVolume();
  std::optional<CreateRunResult> ConfirmOverwrite();
  std::optional<CreateRunResult> CreateImageFile();
  std::optional<CreateRunResult> OpenSource();
  std::optional<CreateRunResult> CheckNotOntoSource();
  void ReadLoop();
  void Compress(BlockCompressor& compressor, PipelineBlock& block) const;
  void FailReading(bool sourceGone, const SysError& reason);
  bool StoreBlock(const PipelineBlock& block, int64_t firstSector);
  void ShowBlockProgress(ProgressReporter& progress);
  void FinishImage();
  void Fail(const std::string& title, const std::string& text);
  void ReportWriteFailure(const Error& error);
  void ReportWhatRemains();
  void ReportEnd();
  void LogUnreadable();
  std::optional<RunResult> VerifyWrittenImage();
  void PublishLog();

  const CreateRunContext& ctx_;
  IRunHost& host_;
  const CreateRunTexts& texts_;
  CreateRunOptions opt_;
  // Empty until CreateImageFile succeeds, so End tests it.
  std::optional<ImageWriter> writer_;
  std::unique_ptr<IHandle> source_;
  int64_t current_ = 0;    // the next sector to read
  // Decremented as blocks come out of the pipeline; a value above zero at the end marks a stopped
  // or failed run.
  int64_t remaining_ = 0;  // bytes still to read (R)
  bool failed_ = false;
  bool replaceImage_ = false;  // the user agreed to replace an existing image
  CreateRunResult result_;
};

void CreateRun::Enable(std::initializer_list<RunControl> controls, bool enabled) {
  for (RunControl control : controls) host_.EnableControl(control, enabled);
}

CreateRunResult CreateRun::End(RunOutcome outcome, std::string message) {
  result_.Outcome = outcome;
  result_.Message = std::move(message);
  if (writer_) result_.TotalWritten = writer_->TotalWritten();
  return result_;
}

CreateRunResult CreateRun::Run() {
  Enable({RunControl::Start, RunControl::Browse, RunControl::WriteLogFile, RunControl::ShadowCopy,
          RunControl::Virtual, RunControl::ValidPartitions, RunControl::CompressionGroup},
         false);
  // Set before any step can refuse, so an early end reports the range's start.
  result_.StopSector = opt_.SourceStart;
  // No image path: refused with no message and no dialog, and only Start comes back.
  if (opt_.ImagePath.empty()) {
    Enable({RunControl::Start}, true);
    return End(RunOutcome::Refused);
  }
  // The source is opened before the image file is touched, so an existing
  // image is never deleted for a run that cannot start.
  for (auto step :
       {&CreateRun::CheckNotOntoSource, &CreateRun::CheckVolume, &CreateRun::ConfirmOverwrite,
        &CreateRun::OpenSource, &CreateRun::CreateImageFile}) {
    // Each step either returns an ended result, which ends the run, or nullopt to go on. The order
    // matters: the delete inside CreateImageFile happens only after the source opened.
    if (std::optional<CreateRunResult> ended = (this->*step)()) return *ended;
  }
  ReadLoop();
  // Runs after any ending of the loop, so even a failed image gets its index and header over the
  // blocks already on file.
  FinishImage();
  Enable({RunControl::Start, RunControl::ImagePath, RunControl::Browse, RunControl::WriteLogFile,
          RunControl::ShadowCopy, RunControl::Virtual, RunControl::CompressionGroup},
         true);
  // The source is closed before verification, which opens it again by path.
  source_.reset();
  ReportEnd();
  const std::optional<RunResult> verified = VerifyWrittenImage();
  PublishLog();
  // After a failure the dialog stays open, so its log can be read.
  if (!failed_ && !verified) host_.CloseDialog();
  // Failure takes precedence, then the verification's outcome, then stopped against done.
  if (failed_) return End(RunOutcome::Failed, result_.Message);
  if (verified) return End(verified->Outcome, verified->Message);
  return End(remaining_ > 0 ? RunOutcome::Stopped : RunOutcome::Done);
}

std::optional<CreateRunResult> CreateRun::CheckNotOntoSource() {
  // A logical drive is read from its own start.
  const bool volume = opt_.SourceKind == dkFixedVolume || opt_.SourceKind == dkRemovableVolume;
  // A volume is opened at its own start, so SourceStart 2048 and SourceEnd 10240 are checked as
  // [0, 8192) of the volume.
  const PathRange read{opt_.SourcePath, volume ? 0 : opt_.SourceStart,
                       volume ? opt_.SourceEnd - opt_.SourceStart : opt_.SourceEnd};
  const std::string refused =
      RefuseWriteOntoRead(ctx_.storage, host_, texts_.Device, read, WholePath(opt_.ImagePath));
  if (refused.empty()) return std::nullopt;
  return End(RunOutcome::Refused, refused);
}

std::optional<CreateRunResult> CreateRun::CheckVolume() {
  // Raw stays Raw, None is Stored (its size is known), and every other choice counts as
  // Compressed.
  const ImageLayout layout = Raw() ? ImageLayout::Raw
                             : opt_.Compression == CreateCompression::None
                                 ? ImageLayout::Stored
                                 : ImageLayout::Compressed;
  const int64_t bound = ImageUpperBound(opt_.SourceEnd - opt_.SourceStart,
                                        opt_.Header.PartitionStartCount, layout, opt_.Virtual);
  const VolumeVerdict verdict =
      JudgeTargetVolume(ctx_.volumes.TargetVolume(opt_.ImagePath), bound, layout);
  if (verdict == VolumeVerdict::Accept) return std::nullopt;
  const bool fat = verdict == VolumeVerdict::TooLargeForFat;
  const std::string& text = fat ? texts_.TooLargeForFat : texts_.NotEnoughSpace;
  // The FAT verdict has its own title; not enough space uses the write error title.
  host_.ShowError(fat ? texts_.TooLargeTitle : texts_.WritingError, text);
  Enable({RunControl::Start}, true);
  return End(RunOutcome::Refused, text);
}

std::optional<CreateRunResult> CreateRun::ConfirmOverwrite() {
  if (!ctx_.storage.Exists(opt_.ImagePath)) return std::nullopt;
  if (!host_.AskYesNo(FormatText(texts_.FileExists, opt_.ImagePath))) {
    Enable({RunControl::Start, RunControl::Browse, RunControl::WriteLogFile, RunControl::ShadowCopy,
            RunControl::Virtual},
           true);
    // Declining ends the run as refused with no message, and the existing image is left untouched.
    return End(RunOutcome::Refused);
  }
  // The delete waits for CreateImageFile, after the source has opened.
  replaceImage_ = true;
  return std::nullopt;
}

std::optional<CreateRunResult> CreateRun::CreateImageFile() {
  if (replaceImage_) {
    host_.PumpEvents();
    // Creating the file replaces it anyway; a failed delete shows up there.
    (void)ctx_.storage.Remove(opt_.ImagePath);
    host_.PumpEvents();
  }
  // A logical drive is opened as its own volume, so its sectors count from
  // the volume's start.
  if (opt_.SourceKind == dkFixedVolume || opt_.SourceKind == dkRemovableVolume) {
    // For SourceStart 2048 and SourceEnd 10240 this gives SourceStart 0, SourceEnd 8192, header
    // FirstSector 0 and ValidEndSector 8192. It runs after the checks, which were given the same
    // lengths.
    opt_.SourceEnd -= opt_.SourceStart;
    opt_.SourceStart = 0;
    opt_.Header.FirstSector = 0;
    opt_.Header.ValidEndSector = opt_.SourceEnd;
    result_.StopSector = 0;
  }
  // Stored and Compressed both use the framed form; they differ only in the level CompressionLevel
  // maps to.
  const ImageWriterOptions options{.Form = Raw() ? ImageForm::Raw : ImageForm::Compressed,
                                   .Level = CompressionLevel(opt_.Compression),
                                   .Virtual = opt_.Virtual};
  Result<ImageWriter> writer =
      ImageWriter::Create(ctx_.storage, opt_.ImagePath, opt_.Header, options);
  if (writer) {
    writer_.emplace(std::move(*writer));
    return std::nullopt;
  }
  Enable({RunControl::Start}, true);
  // An error with an offset is a write into the file just created.
  if (writer.error().offset >= 0) {
    // A write failure is logged as well as shown; a failure to create the file is only shown.
    const std::string text = FormatText(texts_.WriteFailed, opt_.ImagePath, Reason(writer.error()));
    host_.Log(text);
    host_.ShowError(texts_.WritingError, text);
    return End(RunOutcome::Failed, text);
  }
  const std::string text =
      FormatText(texts_.Device.CannotOpenImage, opt_.ImagePath, Reason(writer.error()));
  host_.ShowError(texts_.Device.ErrorTitle, text);
  return End(RunOutcome::Failed, text);
}

std::optional<CreateRunResult> CreateRun::OpenSource() {
  // Opened read-only with the request's other fields at their defaults.
  Result<std::unique_ptr<IHandle>> source =
      ctx_.storage.Open(opt_.SourcePath, OpenRequest{.access = Access::Read});
  if (source) {
    source_ = std::move(*source);
    return std::nullopt;
  }
  // The system's text, with the source it is about.
  const std::string text = source.error().Message();
  // The system's own text, as RunClone's OpenFailed also shows it.
  host_.ShowSystemError(text);
  Enable({RunControl::Start}, true);
  return End(RunOutcome::Failed, text);
}

void CreateRun::ReadLoop() {
  const int64_t sectors = opt_.SourceEnd - opt_.SourceStart;
  // A reversed range gives zero bytes, so the loop's condition ends it at once.
  remaining_ = std::max<int64_t>(sectors, 0) * SectorSize;
  current_ = opt_.SourceStart;
  Enable({RunControl::Start, RunControl::ImagePath}, false);
  const auto onBadSector = [this](int64_t sector) {
    // Only logs; the count comes from finished.badSectors below.
    host_.Log(BadSectorLine(texts_.Device, " @:", sector));
  };
  // A raw image has nothing to compress, so its pipeline has no workers.
  const int workers = Raw() ? 0 : PipelineWorkers(opt_.Threads);
  std::vector<BlockCompressor> compressors;
  // One compressor more than there are workers. The work function picks one by the index the
  // pipeline passes, so each worker keeps its own, and the last is kept for this thread.
  for (int w = 0; w <= workers; ++w) compressors.emplace_back(CompressionLevel(opt_.Compression));
  // The last compressor is this thread's, for blocks the fallback finished.
  BlockCompressor& own = compressors.back();
  BlockPipeline pipeline(workers, SourceBlockReader(*source_, opt_.SourceStart, opt_.SourceEnd),
                         [this, &compressors](PipelineBlock& b, int worker) {
                           Compress(compressors[static_cast<size_t>(worker)], b);
                         });
  ProgressReporter progress(host_);
  while (!host_.StopRequested() && current_ < opt_.SourceEnd) {
    host_.PumpEvents();
    PipelineBlock* block = pipeline.Next();
    if (block == nullptr) break;
    // Decremented before the failure checks, so a failed last block can leave it at zero; the
    // StopSector rule below therefore also tests failed_.
    remaining_ -= block->Bytes;
    if (block->ReadFailed) {
      FailReading(block->SourceGone, block->Fault.sys);
      break;
    }
    if (block->NeedsCaller) {
      // current_ is still this block's first sector, because it advances only after a block is
      // stored.
      const BlockReadResult finished =
          FinishShortRead(*source_, current_, block->Input, block->Got, host_, onBadSector);
      if (finished.sourceGone) {
        FailReading(true, finished.goneError);
        break;
      }
      result_.UnreadableSectors += finished.badSectors;
      // Resumed before compressing, so the reader goes on while this thread compresses the
      // finished block.
      pipeline.Resume();
      // Compress clears Output first, so the output matches the data as the fallback completed it.
      if (!Raw()) Compress(own, *block);
    }
    const bool stored = StoreBlock(*block, current_);
    const int64_t length = block->Bytes;
    // Released only after StoreBlock, which reads the block's Input or Output.
    pipeline.Release(block);
    // The last block leaves current_ at its start; StopSector then uses SourceEnd instead.
    if (!stored || remaining_ == 0) break;
    current_ += length / SectorSize;
    ShowBlockProgress(progress);
  }
  progress.Flush();
  // A complete run stops at SourceEnd; any other run at the first sector of the block not stored.
  result_.StopSector = remaining_ == 0 && !failed_ ? opt_.SourceEnd : current_;
}

// Ends the read loop at the current block: positioning failed, or the
// source went away. The blocks before it stay in the image.
void CreateRun::FailReading(bool sourceGone, const SysError& reason) {
  failed_ = true;
  // The block at current_ is not stored; the returned report text becomes the run's message.
  result_.Message =
      ReportSourceFailure(host_, texts_.Device, opt_.SourcePath, current_, reason, sourceGone);
}

// Compresses a block's data into its output, through the hook when there
// is one; runs on a worker thread.
void CreateRun::Compress(BlockCompressor& compressor, PipelineBlock& block) const {
  block.Output.clear();
  // A hook in the context takes the place of the compressor. A failure is kept in the block for
  // StoreBlock to report on this thread.
  Result<int64_t> length = ctx_.compress ? ctx_.compress(block.Input, block.Output)
                                         : compressor.CompressBlock(block.Input, block.Output);
  if (!length) {
    block.WorkFailed = true;
    block.Fault = length.error();
  }
}

bool CreateRun::StoreBlock(const PipelineBlock& block, int64_t firstSector) {
  // A raw block stores its input. A failed compression becomes the failed status, and any other
  // block its output with its uncompressed length.
  Status added = Raw()              ? writer_->AddBlock(block.Input)
                 : block.WorkFailed ? Status(block.Fault)
                                    : writer_->AddCompressedBlock(block.Bytes, block.Output);
  if (!added) {
    // The block is not in the image, so nothing after it can be either.
    host_.Log(BadSectorLine(texts_.Device, " @:", firstSector));
    Fail(texts_.Device.ErrorTitle, FormatText(texts_.CompressFailed, std::to_string(firstSector)));
    return false;
  }
  // Only past WriteBufferLimit do the buffered blocks go to the file; below it the loop just pumps
  // events.
  if (writer_->BufferedBytes() > WriteBufferLimit) {
    Status flushed = writer_->Flush();
    if (!flushed) {
      ReportWriteFailure(flushed.error());
      return false;
    }
  } else {
    host_.PumpEvents();
  }
  return true;
}

void CreateRun::ShowBlockProgress(ProgressReporter& progress) {
  const int64_t total = (opt_.SourceEnd - opt_.SourceStart) * SectorSize;
  // The file size bound assumes the buffer may grow up to the limit before the next flush.
  progress.Report({.Done = total - remaining_,
                   .Total = total,
                   .Buffered = writer_->BufferedBytes(),
                   .BufferLimit = WriteBufferLimit,
                   .FileSizeBound = writer_->TotalWritten() + WriteBufferLimit});
  host_.PumpEvents();
}

// Flushes the buffered blocks, appends the index and rewrites the header;
// after a failure the image is finished with the blocks on file.
void CreateRun::FinishImage() {
  Status finished = writer_->Finish();
  // After an earlier failure a failing Finish is not reported again, so the first failure's
  // message stands.
  if (!finished && !failed_) ReportWriteFailure(finished.error());
  result_.TotalWritten = writer_->TotalWritten();
  result_.StoredSectors = writer_->StoredSectors();
  if (!failed_) return;
  ReportWhatRemains();
  // The stop line names the first sector the image does not hold; after a
  // failure that is where its header ends, not where reading stopped.
  result_.StopSector = opt_.SourceStart + std::max<int64_t>(result_.StoredSectors, 0);
}

void CreateRun::Fail(const std::string& title, const std::string& text) {
  failed_ = true;
  result_.Message = text;
  host_.Log(text);
  host_.ShowError(title, text);
}

void CreateRun::ReportWriteFailure(const Error& error) {
  Fail(texts_.WritingError, FormatText(texts_.WriteFailed, opt_.ImagePath, Reason(error)));
}

// After a failure: what the image file holds, as a reader finds it.
void CreateRun::ReportWhatRemains() {
  // A raw file is not read back; the writer's count stands.
  if (Raw()) {
    host_.Log(FormatText(texts_.ImageHolds, std::to_string(result_.StoredSectors)));
    return;
  }
  // A framed image is opened as a reader would open it, and its total replaces the writer's count.
  Result<ImageReader> reader = ImageReader::Open(ctx_.storage, opt_.ImagePath);
  if (!reader) {
    result_.StoredSectors = -1;
    host_.Log(FormatText(texts_.ImageUnusable, opt_.ImagePath, reader.error().Message()));
    return;
  }
  result_.StoredSectors = reader->TotalSectors();
  host_.Log(FormatText(texts_.ImageHolds, std::to_string(result_.StoredSectors)));
}

void CreateRun::ReportEnd() {
  const std::string fileSize =
      texts_.FileSize + SizeText(result_.TotalWritten, ctx_.locale.DecimalSeparator());
  // Complete and not failed: size, ready and the unreadable summary.
  if (!failed_ && remaining_ == 0) {
    host_.Log(fileSize);
    host_.Log(texts_.Ready);
    LogUnreadable();
    return;
  }
  // Only a stopped run offers deletion; a failed run keeps its image.
  if (!failed_ && host_.AskYesNo(texts_.DeleteQuestion)) {
    Status removed = ctx_.storage.Remove(opt_.ImagePath);
    if (removed) {
      result_.ImageDeleted = true;
      // Zero sectors after the delete, so the result describes no image.
      result_.StoredSectors = 0;
      host_.Log(texts_.Deleted);
    } else {
      const std::string text =
          FormatText(texts_.DeleteFailed, opt_.ImagePath, Reason(removed.error()));
      host_.Log(text);
      host_.ShowError(texts_.Device.ErrorTitle, text);
    }
  }
  host_.Log(fileSize);
  // StopSector is the first sector the image does not hold, as set by ReadLoop or FinishImage.
  host_.Log(texts_.StoppedAt + std::to_string(result_.StopSector));
  LogUnreadable();
}

// The closing summary of sectors stored as zeros, after the lines of the
// end; the warning lines above name each of them.
void CreateRun::LogUnreadable() {
  // No summary for an image that was deleted.
  if (result_.UnreadableSectors > 0 && !result_.ImageDeleted) {
    host_.Log(UnreadableLine(texts_.Device, result_.UnreadableSectors));
  }
}

// After a complete run: the image read back, when asked for.
std::optional<RunResult> CreateRun::VerifyWrittenImage() {
  // Only a complete, non-virtual, successful run is read back.
  if (!opt_.Verify || opt_.Virtual || failed_ || remaining_ > 0) return std::nullopt;
  const int64_t sectors = opt_.SourceEnd - opt_.SourceStart;
  // A raw image is compared sector for sector with the source range, starting at sector 0 of the
  // file; a framed image is checked by VerifyImageFile.
  if (Raw()) {
    return VerifyCopied(ctx_.storage, host_, texts_.Device, opt_.SourcePath, opt_.SourceStart,
                        {opt_.ImagePath, 0, sectors});
  }
  return VerifyImageFile(ctx_.storage, host_, texts_.Device, opt_.ImagePath, sectors);
}

void CreateRun::PublishLog() {
  // The main memo receives the whole log whether or not a log file is asked for.
  host_.SetMainMemo(host_.LogText());
  if (!opt_.WriteLogFile) return;
  const std::string path = opt_.ImagePath + ".log";
  Status saved = SaveLogFile(ctx_.storage, path, host_.LogText());
  if (!saved) {
    // A failed log file is shown, but the run's outcome does not change.
    host_.ShowError(texts_.Device.ErrorTitle,
                    FormatText(texts_.LogFileFailed, path, Reason(saved.error())));
  }
}

}  // namespace

// Any value not listed, including the default choice, maps to LevelDefault.
int CompressionLevel(CreateCompression compression) {
  switch (compression) {
    case CreateCompression::Low:
      return LevelLow;
    case CreateCompression::High:
      return LevelHigh;
    case CreateCompression::None:
      return LevelNone;
    default:
      return LevelDefault;
  }
}

// Older texts come from the string table; the newer failure texts are looked up by key through the
// catalogue in the current language.
CreateRunTexts LoadCreateRunTexts(const KVTStrings& strings, const MessageCatalogue& catalogue,
                                  const LanguageDispatcher& languages) {
  const auto text = [&](std::string_view key) { return CatalogueText(catalogue, languages, key); };
  CreateRunTexts t;
  t.Device = LoadDeviceRunTexts(strings, catalogue, languages);
  t.FileExists = strings.strSFileExist;
  t.NotEnoughSpace = strings.strSNotEnoughSpace;
  t.WritingError = strings.strSNotEnoughSpaceTitle;
  t.TooLargeForFat = strings.strSFSTOSMALL;
  t.TooLargeTitle = strings.strSFSTOSMALLTitle;
  t.DeleteQuestion = strings.StrSDeleteImage;
  t.Deleted = strings.StrSDeleteImageText;
  t.StoppedAt = strings.StrSUserAbort;
  t.Ready = strings.StrSReady;
  t.FileSize = strings.strSFileSizeLabel;
  t.WriteFailed = text("strSCreateWriteFailed");
  t.ImageHolds = text("strSCreateImageHolds");
  t.ImageUnusable = text("strSCreateImageUnusable");
  t.CompressFailed = text("strSCreateCompressFailed");
  t.DeleteFailed = text("strSCreateDeleteFailed");
  t.LogFileFailed = text("strSCreateLogFileFailed");
  return t;
}

CreateRunResult RunCreate(const CreateRunContext& context, CreateRunOptions options) {
  // A temporary run takes the options and is run once.
  return CreateRun(context, std::move(options)).Run();
}

}  // namespace kvt
