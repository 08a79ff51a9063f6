/*
 * Builds the texts the restore and clone runs show, and the helpers that report their problems
 * through the run host. Positioning and source failures go through one formatter that logs a line,
 * shows it in an error box and returns it. Per-sector write failures are instead logged one at a
 * time and gathered in a FailureSummary, which also holds the flush failure. ReportFailures then
 * shows the whole summary in one box at the end of the run. A target that disappears during a
 * write skips the summary and ends the run at once through the single-failure report.
 */
#include "imaging/devicerun.h"

#include <string>

#include "disk/globaltypes.h"
#include "strings/formattext.h"

namespace kvt {

DeviceRunTexts LoadDeviceRunTexts(const KVTStrings& strings, const MessageCatalogue& catalogue,
                                  const LanguageDispatcher& languages) {
  // The rows the runs add are looked up in the catalogue in the active language; the older rows
  // are copied from the message strings.
  const auto text = [&](std::string_view key) { return CatalogueText(catalogue, languages, key); };
  DeviceRunTexts t;
  t.Overwrite = strings.StrSOverwrite;
  t.TooSmall = strings.strSPARTIONTOSMALL;
  t.TooSmallTitle = strings.strSPARTIONTOSMALLTitle;
  t.BadSector = strings.strSBADSingleSECTOR;
  t.ErrorTitle = strings.strSTitleERROR;
  t.CannotOpenFile = strings.strSCannotopenfile;
  t.CloneFinished = strings.StrSInitCloneRededNew;
  t.Starting = text("strSRestoreStarting");
  t.SeekFailed = text("strSRunSeekFailed");
  t.SourceGone = text("strSRunSourceGone");
  t.TargetGone = text("strSRunTargetGone");
  t.SyncFailed = text("strSRunSyncFailed");
  t.UnwrittenSummary = text("strSRunUnwrittenSectors");
  t.UnreadableStored = text("strSRunUnreadableStored");
  t.WriteFailedReason = text("strSRunWriteFailedReason");
  t.ImageRefused = text("strSImageDamagedRefused");
  t.ImageAborted = text("strSImageDamagedAborted");
  t.CannotOpenImage = text("strSCannotOpenImageFile");
  t.IndexDamaged = text("strSImageIndexDamaged");
  t.ImageIncomplete = text("strSImageIncomplete");
  t.WriteFoundBlocks = text("strSImageWriteFound");
  t.Verify = LoadVerifyTexts(catalogue, languages);
  t.WritesOntoSource = text("strSRunWritesOntoSource");
  return t;
}

bool ConfirmOverwrite(IRunHost& host, const DeviceRunTexts& texts, const std::string& description) {
  return host.AskYesNo(FormatText(texts.Overwrite, description));
}

bool CheckTargetSize(IRunHost& host, const DeviceRunTexts& texts, int64_t availableSectors,
                     int64_t neededSectors) {
  // Equal sizes pass: 1000 available sectors for 1000 needed returns true and shows no box.
  if (availableSectors >= neededSectors) return true;
  host.ShowError(texts.TooSmallTitle, texts.TooSmall);
  // Start is enabled again after the refusal so the user can choose another target.
  host.EnableControl(RunControl::Start, true);
  return false;
}

std::string BadSectorLine(const DeviceRunTexts& texts, const std::string& place, int64_t sector) {
  // No separator is inserted, so `place` must carry its own: " @:" and 4711 give the warning text
  // followed by " @:4711".
  return texts.BadSector + place + std::to_string(sector);
}

namespace {

// The format takes device, sector and reason in that order. The same text is logged, shown and
// returned, so a caller can store it as its result message.
std::string ReportFailure(IRunHost& host, const DeviceRunTexts& texts, const std::string& format,
                          const std::string& device, int64_t sector, const SysError& reason) {
  const std::string text = FormatText(format, device, std::to_string(sector), reason.text);
  host.Log(text);
  host.ShowError(texts.ErrorTitle, text);
  return text;
}

}  // namespace

std::string ReportSeekFailure(IRunHost& host, const DeviceRunTexts& texts,
                              const std::string& device, int64_t sector, const SysError& reason) {
  return ReportFailure(host, texts, texts.SeekFailed, device, sector, reason);
}

std::string ReportSourceFailure(IRunHost& host, const DeviceRunTexts& texts,
                                const std::string& device, int64_t sector, const SysError& reason,
                                bool gone) {
  // When `gone` is false, a read failure is reported with the positioning text.
  return ReportFailure(host, texts, gone ? texts.SourceGone : texts.SeekFailed, device, sector,
                       reason);
}

void SectorTally::Add(int64_t firstSector, int64_t count) {
  // Counts of zero or less are ignored, so they cannot set the first sector. `first_` stays at the
  // first sector ever added, not the lowest: Add(50, 2) and then Add(10, 1) give a count of 3 and
  // a first sector of 50.
  if (count <= 0) return;
  if (first_ < 0) first_ = firstSector;
  count_ += count;
}

std::vector<std::string> FailureSummary::Lines(const DeviceRunTexts& texts) const {
  std::vector<std::string> lines;
  if (!Unwritten.Empty()) {
    lines.push_back(FormatText(texts.UnwrittenSummary, std::to_string(Unwritten.Count()),
                               std::to_string(Unwritten.First())));
  }
  if (!WriteFailure.empty()) lines.push_back(WriteFailure);
  if (!SyncFailure.empty()) lines.push_back(SyncFailure);
  return lines;
}

std::string UnreadableLine(const DeviceRunTexts& texts, int64_t count) {
  return FormatText(texts.UnreadableStored, std::to_string(count));
}

void LogUnwrittenSectors(IRunHost& host, const DeviceRunTexts& texts, const std::string& device,
                         const std::string& place, int64_t origin,
                         std::span<const SectorWriteFailure> failed, FailureSummary& summary) {
  for (const SectorWriteFailure& f : failed) {
    // Both the log line and the tally use the number relative to `origin`: device sector 2048 with
    // origin 2048 is logged and counted as 0.
    host.Log(BadSectorLine(texts, place, f.Sector - origin));
    summary.Unwritten.Add(f.Sector - origin, 1);
    // Only the first failure of the whole run supplies the reason; later reasons are dropped.
    if (summary.WriteFailure.empty()) {
      summary.WriteFailure = FormatText(texts.WriteFailedReason, device, f.Reason.text);
    }
  }
}

std::string HandleUnwrittenSectors(IRunHost& host, const DeviceRunTexts& texts,
                                   const std::string& device, const std::string& place,
                                   int64_t origin, std::span<const SectorWriteFailure> failed,
                                   FailureSummary& summary) {
  // Only the block's first failure is tested for a vanished device. In that case nothing is logged
  // per sector or tallied, and the report names the absolute device sector rather than one
  // relative to `origin`.
  if (!failed.empty() && DeviceGone(failed.front().Reason)) {
    return ReportFailure(host, texts, texts.TargetGone, device, failed.front().Sector,
                         failed.front().Reason);
  }
  LogUnwrittenSectors(host, texts, device, place, origin, failed, summary);
  return {};
}

void SyncTarget(IHandle& target, const DeviceRunTexts& texts, const std::string& device,
                FailureSummary& summary) {
  // A successful flush leaves `summary` untouched.
  if (target.Sync()) return;
  summary.SyncFailure = FormatText(texts.SyncFailed, device, target.LastError().text);
}

std::string ReportFailures(IRunHost& host, const DeviceRunTexts& texts,
                           const FailureSummary& summary) {
  std::string boxText;
  for (const std::string& line : summary.Lines(texts)) {
    host.Log(line);
    // Lines are joined with "\n" and no trailing newline, in the order Lines gives: unwritten,
    // reason, flush.
    boxText += (boxText.empty() ? "" : "\n") + line;
  }
  // An empty summary produces no box and returns an empty string.
  if (!boxText.empty()) host.ShowError(texts.ErrorTitle, boxText);
  return boxText;
}

}  // namespace kvt
