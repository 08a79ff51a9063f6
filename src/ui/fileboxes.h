// The open-file and save-file boxes behind one seam: the program shows
// QFileDialogs, a test answers them.
#pragma once

#include <QString>

class QWidget;

namespace kvt::ui {

// One box as the windows ask for it. `filter` is in the catalogue's form,
// "Image files (*.img)|*.img| All Files (*.*)|*.*"; an empty title is the
// platform's default title.
struct FileBoxRequest {
  QWidget* owner = nullptr;
  QString title;
  QString filter;
  QString defaultExtension;  // without the dot; added to a name without one
};

class IFileBoxes {
 public:
  virtual ~IFileBoxes() = default;
  // The chosen file's absolute path; empty when the user cancels.
  virtual QString OpenFile(const FileBoxRequest& request) = 0;
  // The same for a file to write. No overwrite question of its own: the
  // runs ask that themselves.
  virtual QString SaveFile(const FileBoxRequest& request) = 0;
};

class QtFileBoxes final : public IFileBoxes {
 public:
  QString OpenFile(const FileBoxRequest& request) override;
  QString SaveFile(const FileBoxRequest& request) override;
};

// A catalogue filter as QFileDialog takes it: the "description|pattern"
// pairs become "description;;description"; the patterns are taken from the
// descriptions' brackets, so "Image files (*.img)|*.img| All Files (*.*)|*.*"
// gives "Image files (*.img);;All Files (*.*)". A description without
// brackets gets its pattern appended in brackets.
QString QtFilter(const QString& catalogueFilter);

}  // namespace kvt::ui
