// A run host for tests: records what a run shows and asks, answers
// questions from a script, and requests a stop on cue.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "disk/globaltypes.h"
#include "imaging/runhost.h"

namespace kvt::test {

class RecordingHost : public IRunHost {
 public:
  struct Box {
    std::string title;  // empty for the plain system-error box
    std::string text;
  };

  // Answers to AskYesNo in order; when they run out the answer is No.
  std::deque<bool> answers;
  int retries = 1;
  bool minimised = false;
  bool stop = false;
  // Called on every PumpEvents; may set `stop`, change `retries`, etc.
  std::function<void(RecordingHost&)> onPump;

  std::vector<std::string> log;
  std::vector<std::string> questions;
  std::vector<Box> errors;
  // Every progress report shown; with no interval (the default) every
  // report a run makes.
  std::vector<RunProgress> reports;
  std::chrono::milliseconds interval{};
  std::vector<std::string> captions;
  std::string mainMemo;
  std::map<RunControl, bool> enabled;
  // Every further phase begun: its name and how many progress values came
  // before it.
  struct Phase {
    std::string name;
    size_t progressBefore = 0;
  };
  std::vector<Phase> phases;
  int pumps = 0;
  bool closed = false;

  void Log(const std::string& line) override { log.push_back(line); }
  std::string LogText() const override {
    std::string text;
    for (size_t i = 0; i < log.size(); ++i) text += (i ? "\n" : "") + log[i];
    return text;
  }
  void SetMainMemo(const std::string& text) override { mainMemo = text; }
  void AppendMainMemo(const std::string& line) override {
    mainMemo += (mainMemo.empty() ? "" : "\n") + line;
  }
  void ShowProgress(const RunProgress& p) override { reports.push_back(p); }
  std::chrono::milliseconds ProgressInterval() const override { return interval; }
  void SetCaption(const std::string& text) override { captions.push_back(text); }
  bool IsMinimised() const override { return minimised; }
  void BeginPhase(const std::string& name) override { phases.push_back({name, reports.size()}); }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump(*this);
  }
  bool StopRequested() const override { return stop; }
  int Retries() const override { return retries; }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(const std::string& title, const std::string& text) override {
    errors.push_back({title, text});
  }
  void ShowSystemError(const std::string& text) override { errors.push_back({"", text}); }
  void EnableControl(RunControl control, bool on) override { enabled[control] = on; }
  void CloseDialog() override { closed = true; }

  // The overall bar's positions, and the bytes remaining, of every report.
  std::vector<int> Percents() const {
    std::vector<int> out;
    for (const RunProgress& p : reports) out.push_back(Percent(p.Done, p.Total));
    return out;
  }
  std::vector<int64_t> Remaining() const {
    std::vector<int64_t> out;
    for (const RunProgress& p : reports) out.push_back(p.Remaining());
    return out;
  }

  bool IsEnabled(RunControl control) const {
    auto it = enabled.find(control);
    return it != enabled.end() && it->second;
  }
};

}  // namespace kvt::test
