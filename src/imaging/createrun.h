// The create-image run: reads a range of sectors from a source device and
// writes them into an image file, compressed or raw, reporting every step
// through the run host. Bad sectors are stored as zeros and logged; a
// failure of the source or of the image file ends the run with an image
// whose header counts only the blocks that reached the file. An existing
// image is replaced only once the source is open.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/devicerun.h"
#include "imaging/kvttypes.h"
#include "imaging/runhost.h"
#include "platform/locale.h"
#include "platform/result.h"
#include "platform/storage.h"
#include "platform/volumes.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"

namespace kvt {

// The dialog's compression choice.
enum class CreateCompression { Low, Medium, High, None, Raw };

// Compression level of a choice: Low LevelLow, High LevelHigh, None 0,
// any other LevelDefault.
int CompressionLevel(CreateCompression compression);

struct CreateRunOptions {
  std::string SourcePath;   // device path of the drive (or volume) to read
  uint8_t SourceKind = 0;   // TRededKind
  int64_t SourceStart = 0;  // first sector read
  int64_t SourceEnd = 0;    // sector just past the last one read
  // As the selection flow filled it; StoredSectors, IndexOffset and
  // IndexSize are set by the run.
  TKVTHeader Header;
  CreateCompression Compression = CreateCompression::Medium;
  bool Virtual = false;       // write no block data
  bool WriteLogFile = false;  // save the log as ImagePath + ".log"
  // Read the finished image back and check it (not in virtual mode): a
  // compressed image block by block, a raw one against the source.
  bool Verify = false;
  std::string ImagePath;
  int Threads = 0;  // compressing workers; 0: one per core
};

// The texts the create run shows, in the active language.
struct CreateRunTexts {
  DeviceRunTexts Device;       // bad-sector line, error title, positioning failure
  std::string FileExists;      // strSFileExist, "%s": the image path
  std::string NotEnoughSpace;  // strSNotEnoughSpace
  std::string WritingError;    // strSNotEnoughSpaceTitle
  std::string TooLargeForFat;  // strSFSTOSMALL
  std::string TooLargeTitle;   // strSFSTOSMALLTitle
  std::string DeleteQuestion;  // StrSDeleteImage
  std::string Deleted;         // StrSDeleteImageText
  std::string StoppedAt;       // StrSUserAbort, followed by the sector
  std::string Ready;           // StrSReady
  std::string FileSize;        // strSFileSizeLabel, followed by the size text
  std::string WriteFailed;     // strSCreateWriteFailed: path, reason
  std::string ImageHolds;      // strSCreateImageHolds: sectors
  std::string ImageUnusable;   // strSCreateImageUnusable: path, reason
  std::string CompressFailed;  // strSCreateCompressFailed: sector
  std::string DeleteFailed;    // strSCreateDeleteFailed: path, reason
  std::string LogFileFailed;   // strSCreateLogFileFailed: path, reason
};

CreateRunTexts LoadCreateRunTexts(const KVTStrings& strings, const MessageCatalogue& catalogue,
                                  const LanguageDispatcher& languages);

// How the run ended. Outcome: Done (every sector stored and the file
// flushed), Stopped (a stop request; the image is a valid shorter one, or
// deleted), Refused (a check before the run, or the overwrite question
// answered No), Failed (the source, the image file or compression failed).
struct CreateRunResult : RunResult {
  // Sectors the image file holds by its header (raw: by its size); after a
  // failure as read back from the file, -1 when it cannot be read back.
  int64_t StoredSectors = 0;
  int64_t TotalWritten = 0;  // bytes of image data passed through the write buffer
  int64_t StopSector = 0;    // the first sector not read
  bool ImageDeleted = false;
};

// Compresses one block into a complete zlib stream appended to `out` and
// returns its length. Called on the compressing workers, several at once,
// so it must be safe to call from any thread (tests make it fail).
using BlockCompressFn =
    std::function<Result<int64_t>(std::span<const uint8_t> block, std::vector<uint8_t>& out)>;

struct CreateRunContext {
  IStorage& storage;
  IVolumes& volumes;
  const ILocale& locale;
  IRunHost& host;
  const CreateRunTexts& texts;
  // Empty: a BlockCompressor at the chosen level.
  BlockCompressFn compress = {};
};

// Runs the whole create sequence, from the checks before the run to closing
// the dialog, and returns how it ended.
CreateRunResult RunCreate(const CreateRunContext& context, CreateRunOptions options);

}  // namespace kvt
