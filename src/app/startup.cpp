/*
 * Builds the main window and its four dialogs on one context, hands the dialogs to the main
 * window, and installs the failure reporter on the guarded application. The clone dialog takes the
 * main window's clone source, so the main window must exist first.
 */
#include "app/startup.h"

#include <QApplication>
#include <QPointer>
#include <stdexcept>

#include "app/guardedapplication.h"
#include "ui/handlerguard.h"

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

  // Under an application that is not a GuardedApplication the cast gives null and no reporter is
  // installed.
  if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
    // The QPointer turns null once the main window is destroyed; the reporter then throws, and
    // Report writes the text to standard error.
    QPointer<ui::TKVTMainForm> main(windows.main.get());
    app->SetReporter([main](const QString& text) {
      // Windows gone (a test's world ended): the application writes it out.
      if (main.isNull()) throw std::runtime_error(text.toStdString());
      QWidget* owner = QApplication::activeWindow();
      ui::ShowFailure(main->Boxes(), owner != nullptr ? owner : main, text);
    });
  }
  return windows;
}

}  // namespace kvt::app
