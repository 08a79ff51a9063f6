/*
 * Implements the command-line run host. Log lines go to standard output, while the progress line
 * and questions go to standard error and answers come from standard input. Each output method
 * first calls ClearProgress, which erases a drawn progress line so that text does not land inside
 * it. BeginPhase resets the progress and the clock that the time-left estimate is based on. The
 * stop flag is only read here, by PumpEvents and StopRequested.
 */
#include "cli/terminalhost.h"

#include <cctype>
#include <cstdlib>

#include "disk/globaltypes.h"
#include "strings/formattext.h"
#include "strings/messagedialogs.h"

namespace kvt::cli {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // The length runs up to and including the last non-blank: "  ab " gives first 2 and last 3, so
  // substr(2, 2) is "ab".
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string WithoutAccessKey(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A bracketed key after the text, as in Japanese captions: "(&Y)".
    if (text.compare(i, 2, "(&") == 0 && i + 3 < text.size() && text[i + 3] == ')') {
      // Together with the loop's increment, this skips all four characters of "(&Y)", so "はい(&Y)"
      // becomes "はい".
      i += 3;
      continue;
    }
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    // For "&&", the first '&' is skipped and the second is appended, leaving one.
    if (text[i] == '&') ++i;  // "&&" stands for one '&'
    out += text[i];
  }
  return out;
}

bool IsYesAnswer(const std::string& answer, const std::string& yesText) {
  const std::string a = Lower(Trim(answer));
  // An empty or all-blank line counts as No.
  if (a.empty()) return false;
  if (a == "y" || a == "yes") return true;
  const std::string yes = Lower(WithoutAccessKey(yesText));
  if (!yes.empty() && a == yes) return true;
  // Past the whole-word matches, only a one-character answer can still match the access key or the
  // first letter.
  if (a.size() != 1) return false;
  const std::string key = AccessKey(yesText);
  // The first letter counts when it is a plain ASCII letter (captions
  // without a key, like "Ja").
  const auto first = yes.empty() ? 0 : static_cast<unsigned char>(yes[0]);
  const bool keyMatches =
      key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0])) && a == key;
  // The first-letter rule is kept to ASCII letters: with yesText "Ja", yes is "ja", so the answer
  // "J" lowered to "j" matches yes[0].
  return keyMatches || (first < 0x80 && std::isalpha(first) && a[0] == yes[0]);
}

std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // Hours do not wrap into days: 90061 seconds gives "25:01:01".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string ProgressLine(const HostTexts& texts, int percent, int64_t bytesDone,
                         double elapsedSeconds) {
  // Elapsed time is floored at one millisecond, so the rate division never divides by zero.
  const double seconds = elapsedSeconds > 0.001 ? elapsedSeconds : 0.001;
  const auto rate = static_cast<int64_t>(static_cast<double>(bytesDone) / seconds);
  std::string left = "-:--:--";
  if (percent > 0 && percent < 100) {
    // The time left scales the elapsed time by the remaining share: 30 s at 25% gives 30 * 75 / 25
    // = 90 s, shown as "0:01:30".
    left = DurationText(static_cast<int64_t>(elapsedSeconds * (100 - percent) / percent));
  } else if (percent >= 100) {
    left = DurationText(0);
  }
  return FormatText(texts.progress, std::to_string(percent), SizeText(rate, texts.decimalSeparator),
                    left);
}

TerminalHost::TerminalHost(HostTexts texts, HostStreams streams,
                           const volatile std::sig_atomic_t& stopFlag, bool answerYes, int retries)
    : texts_(std::move(texts)),
      streams_(streams),
      stopFlag_(stopFlag),
      answerYes_(answerYes),
      retries_(retries) {}

TerminalHost::~TerminalHost() {
  // A progress line still showing is ended, so later output starts on a fresh line.
  if (progressShown_) std::fputs("\n", streams_.err);
}

void TerminalHost::ClearProgress() {
  if (!progressShown_) return;
  // "\r" returns to column 0 and "\033[K" erases to the end of the line.
  std::fputs("\r\033[K", streams_.err);
  std::fflush(streams_.err);
  progressShown_ = false;
}

void TerminalHost::Log(const std::string& line) {
  // Lines are kept for LogText, which joins them with newlines and no trailing one. AppendMainMemo
  // prints its line but does not record it.
  log_.push_back(line);
  ClearProgress();
  std::fprintf(streams_.out, "%s\n", line.c_str());
  std::fflush(streams_.out);
}

std::string TerminalHost::LogText() const {
  std::string text;
  for (size_t i = 0; i < log_.size(); ++i) text += (i ? "\n" : "") + log_[i];
  return text;
}

void TerminalHost::AppendMainMemo(const std::string& line) {
  ClearProgress();
  std::fprintf(streams_.out, "%s\n", line.c_str());
  std::fflush(streams_.out);
}

// The run reports at most once per ProgressInterval(), so every report is
// drawn.
void TerminalHost::ShowProgress(const RunProgress& progress) {
  progress_ = progress;
  DrawProgress();
}

void TerminalHost::DrawProgress() {
  // When standard error is not a terminal, nothing is drawn, progressShown_ stays false, and
  // ClearProgress has nothing to do.
  if (!streams_.errTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  const int percent = Percent(progress_.Done, progress_.Total);
  const std::string prefix = phase_.empty() ? "" : phase_ + ": ";
  std::fprintf(streams_.err, "\r\033[K%s%s", prefix.c_str(),
               ProgressLine(texts_, percent, progress_.Done, elapsed).c_str());
  std::fflush(streams_.err);
  progressShown_ = true;
}

void TerminalHost::BeginPhase(const std::string& name) {
  ClearProgress();
  phase_ = name;
  progress_ = {};
  started_ = std::chrono::steady_clock::now();
}

void TerminalHost::PumpEvents() {
  // stopNoted_ limits the stopping note to one showing, however often this is called after the
  // flag is set.
  if (stopFlag_ != 0 && !stopNoted_) {
    stopNoted_ = true;
    ClearProgress();
    std::fprintf(streams_.err, "%s\n", texts_.stopping.c_str());
    std::fflush(streams_.err);
  }
}

bool TerminalHost::AskYesNo(const std::string& text) {
  ClearProgress();
  const std::string yes = WithoutAccessKey(texts_.yes);
  const std::string no = WithoutAccessKey(texts_.no);
  std::fprintf(streams_.err, "%s [%s/%s] ", text.c_str(), yes.c_str(), no.c_str());
  // With --yes, the question is printed with Yes as its answer and no input is read.
  if (answerYes_) {
    std::fprintf(streams_.err, "%s\n", yes.c_str());
    return true;
  }
  if (!streams_.inTerminal) {
    // With no terminal to answer on, the question is shown answered No, followed by the note that
    // says why.
    std::fprintf(streams_.err, "%s\n%s\n", no.c_str(), texts_.noTerminal.c_str());
    return false;
  }
  // The prompt is flushed before fgets blocks, so the user sees it.
  std::fflush(streams_.err);
  char line[256];
  if (std::fgets(line, sizeof line, streams_.in) == nullptr) {
    std::fputs("\n", streams_.err);
    return false;  // end of input or Ctrl-C while waiting
  }
  return IsYesAnswer(line, texts_.yes);
}

void TerminalHost::ShowError(const std::string& title, const std::string& text) {
  ClearProgress();
  std::fprintf(streams_.err, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(streams_.err);
}

void TerminalHost::ShowSystemError(const std::string& text) { ShowError(texts_.appTitle, text); }

}  // namespace kvt::cli
