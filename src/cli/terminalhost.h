// The run host of the command line: log lines on standard output, progress
// on standard error while it is a terminal, questions on the terminal, and
// a stop flag the Ctrl-C handler sets.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/runhost.h"

namespace kvt::cli {

// The texts the host itself shows, in the active language.
struct HostTexts {
  std::string yes;         // strStrMsgDlgYes, its '&' included
  std::string no;          // strStrMsgDlgNo
  std::string noTerminal;  // the note that an unanswerable question counts as No
  std::string stopping;    // the note that a stop was requested
  std::string progress;    // "%s %  %s/s  %s left": percent, size per second, time
  std::string appTitle;    // title of the plain system-error box
  std::string decimalSeparator = ".";
};

struct HostStreams {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool inTerminal = false;   // questions can be answered
  bool errTerminal = false;  // progress is shown
};

// True when `answer` (one line as typed) says Yes: "y", "yes", the Yes
// text without its '&' or that text's first letter, letter case ignored
// for ASCII letters; blanks around the answer do not count.
bool IsYesAnswer(const std::string& answer, const std::string& yesText);

// A caption's text without its access-key ampersands ("&Yes" -> "Yes").
std::string WithoutAccessKey(const std::string& text);

// "h:mm:ss" for a number of seconds (negative counts as 0).
std::string DurationText(int64_t seconds);

// The progress line: the percentage, the throughput as a size text per
// second and the time left, estimated from the time so far.
std::string ProgressLine(const HostTexts& texts, int percent, int64_t bytesDone,
                         double elapsedSeconds);

class TerminalHost final : public IRunHost {
 public:
  // `stopFlag` is set by the Ctrl-C handler; `answerYes` is --yes.
  TerminalHost(HostTexts texts, HostStreams streams, const volatile std::sig_atomic_t& stopFlag,
               bool answerYes, int retries);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Log(const std::string& line) override;
  std::string LogText() const override;
  void SetMainMemo(const std::string& /*text*/) override {}
  void AppendMainMemo(const std::string& line) override;

  void ShowProgress(const RunProgress& progress) override;
  void SetCaption(const std::string& /*text*/) override {}
  bool IsMinimised() const override { return false; }

  // Starts the progress line afresh under the phase's name.
  void BeginPhase(const std::string& name) override;
  void PumpEvents() override;
  bool StopRequested() const override { return stopFlag_ != 0; }
  int Retries() const override { return retries_; }

  bool AskYesNo(const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void ShowSystemError(const std::string& text) override;

  void EnableControl(RunControl /*control*/, bool /*enabled*/) override {}
  void CloseDialog() override {}

 private:
  // Removes the progress line from the terminal before other output.
  void ClearProgress();
  void DrawProgress();

  HostTexts texts_;
  HostStreams streams_;
  const volatile std::sig_atomic_t& stopFlag_;
  bool answerYes_;
  int retries_;
  bool stopNoted_ = false;
  std::vector<std::string> log_;

  RunProgress progress_;
  std::string phase_;  // shown before the progress line once a further phase began
  bool progressShown_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace kvt::cli
