/*
 * Checks what a run wrote by reading it back and comparing it. VerifyRestored and VerifyCopied
 * both hand CompareRange an ExpectedBlock callback. CompareRange walks the target in
 * NextBlockLength blocks through UncachedReadHandle, asks the callback for each block in order,
 * and tallies differing and unreadable sectors, which Report turns into lines. VerifyImageFile
 * instead has VerifyImage inflate the image through UncachedStorage. Each pass returns nothing on
 * success, or a Failed or Stopped result for WithVerify.
 */
#include "imaging/verifywritten.h"

#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/blockread.h"
#include "imaging/imageinput.h"
#include "imaging/imagereader.h"
#include "imaging/imageverify.h"
#include "imaging/kvttypes.h"
#include "imaging/progressreporter.h"
#include "imaging/uncachedread.h"
#include "strings/formattext.h"

namespace kvt {
namespace {

// The bytes meant to be written to the `bytes` bytes starting `sector`
// sectors into the range; asked for in order, block by block.
using ExpectedBlock =
    std::function<Result<std::span<const uint8_t>>(int64_t sector, int64_t bytes)>;

// Logs the formatted failure, shows it under ErrorTitle and returns it as a Failed result that
// callers can return directly.
std::optional<RunResult> Fail(IRunHost& host, const DeviceRunTexts& texts, const Error& error) {
  const std::string text = FormatText(texts.Verify.Failed, error.Message());
  host.Log(text);
  host.ShowError(texts.ErrorTitle, text);
  return RunResult{RunOutcome::Failed, text};
}

// A stop is logged but not shown as an error; checked is the sector count reached.
std::optional<RunResult> Stop(IRunHost& host, const DeviceRunTexts& texts, int64_t checked) {
  const std::string text = FormatText(texts.Verify.Stopped, std::to_string(checked));
  host.Log(text);
  return RunResult{RunOutcome::Stopped, text};
}

void BeginPass(IRunHost& host, const DeviceRunTexts& texts) {
  host.BeginPhase(texts.Verify.Phase);
  host.Log(texts.Verify.Starting);
}

// Reads sectors [first, first + out.size() / 512) of `device` into out.
// After a failed read the sectors it did not deliver are read one by one;
// those that still fail are marked in `unreadable`.
void ReadBack(IHandle& device, int64_t first, std::span<uint8_t> out,
              std::vector<char>& unreadable) {
  const int64_t sectors = static_cast<int64_t>(out.size()) / SectorSize;
  unreadable.assign(static_cast<size_t>(sectors), 0);
  // A failed Seek counts as nothing delivered, so the whole block goes to the per-sector retry.
  const int64_t got = device.Seek(first * SectorSize)
                          ? device.Read(out.data(), static_cast<int64_t>(out.size()))
                          : 0;
  // The retry starts at the first sector not fully delivered, and a negative count is taken as
  // zero. With 512-byte sectors, 1300 of 4096 bytes keeps sectors 0 and 1 and retries from sector
  // 2.
  for (int64_t s = std::max<int64_t>(got, 0) / SectorSize; s < sectors; ++s) {
    uint8_t* sector = out.data() + s * SectorSize;
    const bool read =
        device.Seek((first + s) * SectorSize) && device.Read(sector, SectorSize) == SectorSize;
    unreadable[static_cast<size_t>(s)] = read ? 0 : 1;
  }
}

// What the pass found, as lines; nothing when every sector matched.
std::optional<RunResult> Report(IRunHost& host, const DeviceRunTexts& texts,
                                const WrittenRange& written, const SectorTally& differ,
                                const SectorTally& unreadable) {
  // Nothing is returned when every sector matched, so the run's own result stands.
  if (differ.Empty() && unreadable.Empty()) {
    host.Log(FormatText(texts.Verify.Passed, std::to_string(written.Sectors)));
    return std::nullopt;
  }
  std::string text;
  // Differ comes before unreadable; each nonempty tally gives one line of count, path and first
  // sector, joined by newlines into the shown text.
  for (const auto& [pattern, tally] : {std::pair{&texts.Verify.Differ, &differ},
                                       std::pair{&texts.Verify.Unreadable, &unreadable}}) {
    if (tally->Empty()) continue;
    const std::string line = FormatText(*pattern, std::to_string(tally->Count()), written.Path,
                                        std::to_string(tally->First()));
    host.Log(line);
    text += (text.empty() ? "" : "\n") + line;
  }
  host.ShowError(texts.ErrorTitle, text);
  return RunResult{RunOutcome::Failed, text};
}

// Reads the written range back block by block and compares every sector.
std::optional<RunResult> CompareRange(IStorage& storage, IRunHost& host,
                                      const DeviceRunTexts& texts, const WrittenRange& written,
                                      const ExpectedBlock& expected) {
  Result<std::unique_ptr<IHandle>> opened = storage.Open(written.Path, OpenRequest{});
  if (!opened) return Fail(host, texts, opened.error());
  UncachedReadHandle device(std::move(*opened));
  SectorTally differ;
  SectorTally unreadable;
  std::vector<uint8_t> actual;
  std::vector<char> bad;
  ProgressReporter progress(host);
  int64_t done = 0;
  while (done < written.Sectors) {
    if (host.StopRequested()) return Stop(host, texts, done);
    const int64_t bytes = NextBlockLength((written.Sectors - done) * SectorSize);
    // Called once per block with consecutive offsets; VerifyRestored's reader depends on that
    // order.
    Result<std::span<const uint8_t>> want = expected(done, bytes);
    if (!want) return Fail(host, texts, want.error());
    actual.resize(static_cast<size_t>(bytes));
    ReadBack(device, written.Start + done, actual, bad);
    // An unreadable sector is only tallied, never compared, since its bytes in actual may not have
    // come from the medium.
    for (int64_t s = 0; s < bytes / SectorSize; ++s) {
      // Tallies hold absolute sectors, so the reported first sector is a place on the device.
      const int64_t sector = written.Start + done + s;
      if (bad[static_cast<size_t>(s)] != 0) {
        unreadable.Add(sector, 1);
      } else if (std::memcmp(actual.data() + s * SectorSize, want->data() + s * SectorSize,
                             SectorSize) != 0) {
        differ.Add(sector, 1);
      }
    }
    done += bytes / SectorSize;
    progress.Report({.Done = done * SectorSize, .Total = written.Sectors * SectorSize});
    host.PumpEvents();
  }
  progress.Flush();
  return Report(host, texts, written, differ, unreadable);
}

}  // namespace

// The expected bytes are the image's blocks in order; the range is the image's total sectors from
// targetStart.
std::optional<RunResult> VerifyRestored(IStorage& storage, IRunHost& host,
                                        const DeviceRunTexts& texts, const std::string& image,
                                        const std::string& targetPath, int64_t targetStart) {
  BeginPass(host, texts);
  Result<ImageReader> reader = ImageReader::Open(storage, image);
  if (!reader) return Fail(host, texts, reader.error());
  const WrittenRange written{targetPath, targetStart, reader->TotalSectors()};
  return CompareRange(storage, host, texts, written,
                      [&](int64_t sector, int64_t bytes) -> Result<std::span<const uint8_t>> {
                        Result<std::span<const uint8_t>> block = reader->NextBlock();
                        // The reader's count must land exactly where CompareRange's block ends, or
                        // the bytes would be compared against the wrong sectors. With 512-byte
                        // sectors, sector 0 and 4096 bytes need SectorsDone() == 8.
                        if (block && (reader->SectorsDone() != sector + bytes / SectorSize)) {
                          return ImageFault("blocks out of step", image, reader->Offset());
                        }
                        return block;
                      });
}

// The source stays open for the pass; each call rereads the matching block into one reused buffer.
std::optional<RunResult> VerifyCopied(IStorage& storage, IRunHost& host,
                                      const DeviceRunTexts& texts, const std::string& sourcePath,
                                      int64_t sourceStart, const WrittenRange& written) {
  BeginPass(host, texts);
  Result<std::unique_ptr<IHandle>> source = storage.Open(sourcePath, OpenRequest{});
  if (!source) return Fail(host, texts, source.error());
  std::vector<uint8_t> buffer;
  return CompareRange(
      storage, host, texts, written,
      [&](int64_t sector, int64_t bytes) -> Result<std::span<const uint8_t>> {
        // Zero-filled: a sector that cannot be read is expected as the
        // zeros the run wrote for it.
        buffer.assign(static_cast<size_t>(bytes), 0);
        // sector counts from the range's start: sourceStart 2048 and sector 100 read source sector
        // 2148.
        const int64_t first = sourceStart + sector;
        const BlockReadResult read =
            ReadBlockWithFallback(**source, first, buffer, host, [](int64_t) {});
        // Only a failed seek or a vanished source ends the pass; other unreadable sectors stay
        // zero.
        if (read.seekFailed) {
          return Error{"cannot position", sourcePath, first * SectorSize, read.seekError};
        }
        if (read.sourceGone) {
          return Error{"cannot read", sourcePath, first * SectorSize, read.goneError};
        }
        return std::span<const uint8_t>(buffer);
      });
}

// The progress callback keeps the sectors checked, reports bytes, and returns false on a stop
// request to end VerifyImage.
std::optional<RunResult> VerifyImageFile(IStorage& storage, IRunHost& host,
                                         const DeviceRunTexts& texts, const std::string& image,
                                         int64_t sectors) {
  BeginPass(host, texts);
  UncachedStorage uncached(storage);
  int64_t checked = 0;
  ProgressReporter reporter(host);
  const VerifyProgress progress = [&](int64_t done, int64_t total) {
    if (host.StopRequested()) return false;
    checked = done;
    reporter.Report({.Done = done * SectorSize, .Total = total * SectorSize});
    host.PumpEvents();
    return true;
  };
  Result<ImageCheck> check =
      VerifyImage(uncached, image, VerifyDepth::Inflate, ImageFormCheck::ByMagic, progress);
  reporter.Flush();
  // A failure with a stop pending is taken as the stop and reported with the last checked count.
  if (!check && host.StopRequested()) return Stop(host, texts, checked);
  if (!check) return Fail(host, texts, check.error());
  // Inflating cleanly is not enough: the file must be an indexed compressed image holding exactly
  // the run's sectors, with no trailing bytes.
  if (check->Raw || !check->HasIndex || check->StoredSectors != sectors ||
      check->TrailingBytes != 0) {
    return Fail(host, texts,
                ImageFault("the image holds " + std::to_string(check->StoredSectors) +
                               " sectors in " + std::to_string(check->FileSize) +
                               " bytes; the run stored " + std::to_string(sectors),
                           image, -1));
  }
  host.Log(FormatText(texts.Verify.ImagePassed, std::to_string(sectors)));
  return std::nullopt;
}

// A Done run takes the pass's result whole. A failed or stopped run keeps its outcome and gains
// the pass's lines, after a newline if it already had a message.
RunResult WithVerify(RunResult run, const std::optional<RunResult>& verified) {
  if (!verified) return run;
  if (run.Outcome == RunOutcome::Done) return *verified;
  run.Message += (run.Message.empty() ? "" : "\n") + verified->Message;
  return run;
}

}  // namespace kvt
