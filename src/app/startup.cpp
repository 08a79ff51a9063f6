#include "app/startup.h"

#include <QApplication>

#include "app/guardedapplication.h"

namespace kvt::app {

KvtWindows StartUp(ui::UiContext& context) {
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QGuiApplication::setDesktopFileName(QStringLiteral("kvt"));

  KvtWindows windows;
  windows.main = std::make_unique<ui::TKVTMainForm>(context);
  windows.restore = std::make_unique<ui::TRestoreImgForm>(context);
  windows.create = std::make_unique<ui::TCreateImgForm>(context);
  windows.clone = std::make_unique<ui::TCloneRededFrm>(context, windows.main->CloneSource());
  windows.info = new ui::TInfoFrm(context, windows.main.get());
  windows.main->SetDialogs(windows.restore.get(), windows.create.get(), windows.clone.get(),
                           windows.info);

  if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
    ui::TKVTMainForm* main = windows.main.get();
    app->SetReporter([main](const QString& text) {
      QWidget* owner = QApplication::activeWindow();
      main->Boxes().Plain(owner != nullptr ? owner : main, ui::BoxIcon::Error,
                          QString::fromLatin1(kApplicationTitle), text);
    });
  }
  return windows;
}

}  // namespace kvt::app
