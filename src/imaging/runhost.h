// What a create, restore or clone run asks of the window (or the command
// line, or a test) that drives it. The run calls these at the points where
// the window must repaint, ask or report; it never reaches for a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kvt {

// Controls a run enables and disables, named after the dialogs' controls.
enum class RunControl {
  Start,             // RegOKLabel
  Browse,            // openfile
  ImagePath,         // TempPathEdit
  WriteLogFile,      // LogFileCheckBox
  ShadowCopy,        // ShadowCopyCheckBox
  Virtual,           // VirtuellCheckBox
  ValidPartitions,   // LastPartitionSectorCheckBox
  CompressionGroup,  // CompressionGroupBox and its five radio buttons
};

// Where a run stands, in bytes.
struct RunProgress {
  int64_t Done = 0;   // bytes of the range transferred so far
  int64_t Total = 0;  // bytes of the whole range
  // The create run's write buffer: bytes waiting in it and its size; -1
  // and 0 for the other runs.
  int64_t Buffered = -1;
  int64_t BufferLimit = 0;
  // The create run's bound on the image size (shown as "< " and its size
  // text); -1 for the other runs.
  int64_t FileSizeBound = -1;

  int64_t Remaining() const { return Total - Done; }
};

// Progress reaches a host at most this often unless it asks otherwise.
inline constexpr std::chrono::milliseconds DefaultProgressInterval{250};

class IRunHost {
 public:
  virtual ~IRunHost() = default;

  // The dialog's running log: append one line; the whole text so far, lines
  // separated by "\n".
  virtual void Log(const std::string& line) = 0;
  virtual std::string LogText() const = 0;
  // The text box of the main window's create/clone page (CI_HDDMemo).
  virtual void SetMainMemo(const std::string& text) = 0;
  virtual void AppendMainMemo(const std::string& line) = 0;

  // Where the run stands, at most once per ProgressInterval(): the overall
  // bar is Percent(Done, Total); the host shows what it has room for. The
  // dialog's caption (shown while minimised) is set by the run.
  virtual void ShowProgress(const RunProgress& progress) = 0;
  virtual std::chrono::milliseconds ProgressInterval() const { return DefaultProgressInterval; }
  virtual void SetCaption(const std::string& text) = 0;
  virtual bool IsMinimised() const = 0;

  // A further phase of the run begins (the verify pass after the writing):
  // the progress that follows runs from 0 to 100 again, under `name`.
  virtual void BeginPhase(const std::string& /*name*/) {}

  // Lets the window handle pending events (repaint, Abort, the retries box).
  virtual void PumpEvents() = 0;
  // True once Abort, Cancel or closing the dialog asked the run to stop.
  virtual bool StopRequested() const = 0;
  // Read attempts per sector in the sector-by-sector fallback, 1 to 10.
  virtual int Retries() const = 0;

  // A confirmation box with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // An error box with a title and a text.
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
  // The plain box with the system's text for an error, titled with the
  // application's title.
  virtual void ShowSystemError(const std::string& text) = 0;

  virtual void EnableControl(RunControl control, bool enabled) = 0;
  // Closes the dialog (the end of a create or restore run).
  virtual void CloseDialog() = 0;
};

}  // namespace kvt
