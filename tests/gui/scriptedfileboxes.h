// A file box for window tests: records what was asked and answers with
// scripted paths.
#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "ui/fileboxes.h"

namespace kvt::test {

// Records every file box and answers with the scripted paths in order (an
// empty path: the user cancels); cancels when the script is empty.
class ScriptedFileBoxes final : public ui::IFileBoxes {
 public:
  std::vector<ui::FileBoxRequest> asked;
  std::deque<QString> answers;

  QString OpenFile(const ui::FileBoxRequest& request) override { return Answer(request); }
  QString SaveFile(const ui::FileBoxRequest& request) override { return Answer(request); }

 private:
  QString Answer(const ui::FileBoxRequest& request) {
    asked.push_back(request);
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace kvt::test
