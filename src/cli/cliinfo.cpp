/*
 * Implements kvtimg info. RunInfo opens the image with ImageReader and prints either the raw
 * sector count or every header field, then the block count. Without verify it only notes an
 * incomplete image, counting its whole blocks, or a missing index. With verify it runs VerifyImage
 * at inflate depth, preceded by a restore-style check for raw images, then prints notes and a
 * success line. Open, scan and verify errors go through ReportFault, which writes to err and
 * yields status 1.
 */
#include "cli/cliinfo.h"

#include <cinttypes>

#include "imaging/imagereader.h"
#include "imaging/imageverify.h"
#include "imaging/kvttypes.h"
#include "imaging/restorecheck.h"
#include "strings/formattext.h"

namespace kvt::cli {

namespace {

// "what: reason" of an error, without its path and offset.
std::string Fault(const Error& error) {
  // Joins the system reason when there is one: what "read failed" with sys text "I/O error" gives
  // "read failed: I/O error", and an empty sys text leaves just what.
  return error.sys.text.empty() ? error.what : error.what + ": " + error.sys.text;
}

void PrintField(std::FILE* out, const char* name, int64_t value) {
  std::fprintf(out, "%s: %" PRId64 "\n", name, value);
}

void PrintHeader(std::FILE* out, const TKVTHeader& h) {
  // %.8s stops after eight characters, so Magic needs no terminating zero.
  std::fprintf(out, "Magic: %.8s\n", h.Magic.data());
  PrintField(out, "HeaderSize", h.HeaderSize);
  PrintField(out, "SectorCount", h.SectorCount);
  PrintField(out, "ValidEndSector", h.ValidEndSector);
  PrintField(out, "StoredSectors", h.StoredSectors);
  PrintField(out, "FirstSector", h.FirstSector);
  PrintField(out, "PartitionStartCount", h.PartitionStartCount);
  std::fputs("PartitionStarts:", out);
  // Every element of PartitionStarts is printed on one space-separated line, whatever
  // PartitionStartCount says.
  for (int64_t start : h.PartitionStarts) std::fprintf(out, " %" PRId64, start);
  std::fputs("\n", out);
  PrintField(out, "IndexOffset", h.IndexOffset);
  PrintField(out, "IndexSize", h.IndexSize);
  std::fprintf(out, "SourceKind: 0x%02X\n", h.SourceKind);
}

// Reports a fault found while opening or walking the image.
int ReportFault(const CliTexts& texts, const std::string& path, const Error& error,
                std::FILE* err) {
  // A non-negative offset places the fault inside the image, so the offset text is used; otherwise
  // the path is named. It always returns 1 so callers can return it as the exit status.
  if (error.offset >= 0) {
    std::fprintf(err, "%s\n",
                 FormatText(texts("strSCliVerifyFault"), std::to_string(error.offset), Fault(error))
                     .c_str());
  } else {
    std::fprintf(err, "%s\n", FormatText(texts("strSCliCannotUse"), path, Fault(error)).c_str());
  }
  return 1;
}

// The line that calls an image incomplete, with the whole blocks found.
std::string IncompleteText(const CliTexts& texts, const std::string& path,
                           const FoundBlocks& found) {
  return FormatText(texts("strSImageIncomplete"), path, std::to_string(found.Blocks),
                    std::to_string(found.Sectors));
}

void PrintNotes(const CliTexts& texts, const ImageCheck& check, std::FILE* out) {
  if (check.Virtual) std::fprintf(out, "%s\n", texts("strSCliVirtualImage").c_str());
  // An incomplete image gets its own line instead, and a raw image has no index to lack.
  if (!check.Raw && !check.HasIndex && !check.Incomplete) {
    std::fprintf(out, "%s\n", texts("strSCliNoIndex").c_str());
  }
  if (check.TrailingBytes > 0) {
    std::fprintf(
        out, "%s\n",
        FormatText(texts("strSCliTrailingBytes"), std::to_string(check.TrailingBytes)).c_str());
  }
}

}  // namespace

int RunInfo(IStorage& storage, const CliTexts& texts, const std::string& path, bool verify,
            std::FILE* out, std::FILE* err) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) return ReportFault(texts, path, reader.error(), err);
  const int64_t sectors = reader->TotalSectors();
  if (reader->Raw()) {
    std::fprintf(out, "%s\n",
                 FormatText(texts("strSCliRawImage"), std::to_string(sectors)).c_str());
  } else {
    PrintHeader(out, reader->Header());
  }
  std::fprintf(out, "%s\n",
               FormatText(texts("strSCliBlocks"), std::to_string(BlockCount(sectors))).c_str());
  const TKVTHeader& h = reader->Header();
  // Without verify only the cheap checks run: an incomplete image is scanned for whole blocks, and
  // a compressed image whose header has both index fields zero is called index-less.
  if (!verify) {
    if (reader->Incomplete()) {
      Result<FoundBlocks> found = FindWholeBlocks(storage, *reader);
      if (!found) return ReportFault(texts, path, found.error(), err);
      std::fprintf(out, "%s\n", IncompleteText(texts, path, *found).c_str());
    } else if (!reader->Raw() && h.IndexOffset == 0 && h.IndexSize == 0) {
      std::fprintf(out, "%s\n", texts("strSCliNoIndex").c_str());
    }
    return 0;
  }
  if (reader->Raw()) {
    // Refuses a compressed image whose magic was damaged, as a restore does.
    Result<CheckedImage> checked = CheckImageForRestore(storage, path);
    if (!checked) return ReportFault(texts, path, checked.error(), err);
  }
  Result<ImageCheck> check = VerifyImage(storage, path, VerifyDepth::Inflate);
  if (!check) return ReportFault(texts, path, check.error(), err);
  PrintNotes(texts, *check, out);
  // An incomplete image fails verification: its line goes to err and the status is 1 even though
  // the walk itself succeeded.
  if (check->Incomplete) {
    std::fprintf(err, "%s\n", IncompleteText(texts, path, check->Found).c_str());
    return 1;
  }
  // A raw image has no blocks of its own to inflate nor an index to match.
  if (!check->Raw) {
    const char* verified = check->HasIndex ? "strSCliVerifyOk" : "strSCliVerifyOkNoIndex";
    std::fprintf(out, "%s\n", texts(verified).c_str());
  }
  return 0;
}

}  // namespace kvt::cli
