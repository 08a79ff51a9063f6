/*
 * Drives the real windows through each page and saves a PNG of every window and message box into a
 * folder. Saver grabs a widget after letting events settle and remembers any failed save.
 * PictureBoxes shows each requested box just long enough to save it and answers with its first
 * button. SampleFileBoxes answers every open request with a sample file written beforehand.
 * TakeScreenshots puts both into a copy of the context and then calls the main window's click
 * handlers in page order.
 */
#include "app/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <cstdio>

#include "app/startup.h"
#include "ui/qttext.h"

namespace kvt::app {

namespace {

// Lets the window system show what changed.
void Settle() {
  // Pumps events for 300 ms, in slices of at most 50 ms, so layouts and repaints finish before the
  // window is grabbed.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

class Saver {
 public:
  explicit Saver(QString folder) : folder_(std::move(folder)) {}
  void Save(QWidget* window, const QString& name) {
    Settle();
    const QString path = QDir(folder_).absoluteFilePath(name + QStringLiteral(".png"));
    // A failed save is reported and remembered, but the later pictures are still taken; failed()
    // then makes the overall status 1.
    if (!window->grab().save(path)) {
      std::fprintf(stderr, "kvt: cannot save %s\n", path.toLocal8Bit().constData());
      failed_ = true;
    }
  }
  bool failed() const { return failed_; }

 private:
  QString folder_;
  bool failed_ = false;
};

// Boxes are shown, saved and dismissed with their first button.
class PictureBoxes final : public ui::IMessageBoxes {
 public:
  PictureBoxes(const KVTStrings& strings, Saver& saver) : strings_(strings), saver_(saver) {}
  Button Show(const ui::BoxRequest& request) override {
    QMessageBox box(QMessageBox::Information, request.title, request.text, QMessageBox::NoButton,
                    request.owner);
    // A request with no buttons still gets an OK button, and Show then answers OK.
    if (request.buttons.empty()) box.setStandardButtons(QMessageBox::Ok);
    for (Button button : request.buttons) {
      // Every button gets the accept role; the box is only shown and never executed, so no button
      // is actually pressed.
      box.addButton(ui::Q(ButtonText(strings_, button)), QMessageBox::AcceptRole);
    }
    box.show();
    // Boxes are numbered in the order they appear (box-1, box-2, ...), counting per PictureBoxes
    // object.
    saver_.Save(&box, QStringLiteral("box-%1").arg(++count_));
    // The box is destroyed on return, so the caller carries on as if the first button had been
    // pressed.
    return request.buttons.empty() ? Button::OK : request.buttons.front();
  }

 private:
  const KVTStrings& strings_;
  Saver& saver_;
  int count_ = 0;
};

// The open-file box answers with a sample raw image.
class SampleFileBoxes final : public ui::IFileBoxes {
 public:
  explicit SampleFileBoxes(QString sample) : sample_(std::move(sample)) {}
  QString OpenFile(const ui::FileBoxRequest& /*request*/) override { return sample_; }
  // Save requests get an empty path.
  QString SaveFile(const ui::FileBoxRequest& /*request*/) override { return {}; }

 private:
  QString sample_;
};

// The three run dialogs with long sample descriptions.
void SaveRunDialogs(KvtWindows& windows, Saver& saver) {
  // One description serves all three dialogs; its CR LF puts it on two lines.
  const QString drive = QStringLiteral(
      "Sample Disk Model 1234; Partition: 1;\r\nType: Linux; "
      "Size: 32.00 MBytes ");
  windows.create->SetDescription(drive);
  windows.create->SetImagePath(QStringLiteral("/home/user/images/sample-disk.img"));
  windows.create->show();
  // Each dialog is shown, saved and closed before the next one opens, so no picture catches
  // another dialog.
  saver.Save(windows.create.get(), QStringLiteral("7-create-dialog"));
  windows.create->close();
  windows.clone->SetSourceDescription(drive);
  windows.clone->SetDestinationDescription(QStringLiteral("Other Disk Model 64.00 MBytes "));
  windows.clone->show();
  saver.Save(windows.clone.get(), QStringLiteral("8-clone-dialog"));
  windows.clone->close();
  windows.restore->SetDescription(drive);
  windows.restore->show();
  saver.Save(windows.restore.get(), QStringLiteral("9-restore-dialog"));
  windows.restore->close();
}

}  // namespace

int TakeScreenshots(ui::UiContext& context, const QString& folder) {
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "kvt: cannot create %s\n", folder.toLocal8Bit().constData());
    return 1;
  }
  const QString sample = QDir(folder).absoluteFilePath(QStringLiteral("sample.img"));
  QFile sampleFile(sample);
  // Makes a 1,000,000-byte file for the open-file box to return; if it cannot be made, no picture
  // is taken.
  if (!sampleFile.open(QIODevice::WriteOnly) || !sampleFile.resize(1000000)) return 1;
  sampleFile.close();

  Saver saver(folder);
  PictureBoxes boxes(context.strings, saver);
  SampleFileBoxes files(sample);
  // Copy of the context with the picture boxes and the sample file box; the caller's context keeps
  // its own boxes.
  ui::UiContext pictures{
      context.platform, context.catalogue, context.languages, context.strings, boxes, files,
      context.openUrl};
  // The windows are built on the copied context, so every box they raise is saved and dismissed
  // rather than waiting for a user.
  KvtWindows windows = StartUp(pictures);
  ui::TKVTMainForm& main = *windows.main;
  main.show();
  saver.Save(&main, QStringLiteral("1-start"));
  main.CreateImageButtomClick();
  saver.Save(&main, QStringLiteral("2-create"));
  main.CI_LogicalDrivesToolButtonClick();
  saver.Save(&main, QStringLiteral("3-logical"));
  main.CancelLabelClick();
  main.CloneImageButtomClick();
  saver.Save(&main, QStringLiteral("4-clone"));
  main.CancelLabelClick();
  main.RestoreImageButtomClick();
  saver.Save(&main, QStringLiteral("5-restore"));
  main.InfoToolButtonClick();
  // The Info window is a window of its own, so it is grabbed itself rather than the main window.
  saver.Save(windows.info, QStringLiteral("6-info"));
  SaveRunDialogs(windows, saver);
  // The sample file is removed whether or not every picture was saved.
  QFile::remove(sample);
  return saver.failed() ? 1 : 0;
}

}  // namespace kvt::app
