// The application object of kvt. It is also the general error handler: a
// failure that escapes any event handler is caught here, its text shown in
// a message box, and the program goes on with the window as the handler
// left it.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace kvt::app {

class GuardedApplication : public QApplication {
  Q_OBJECT

 public:
  using Reporter = std::function<void(const QString& text)>;

  GuardedApplication(int& argc, char** argv);

  // Who shows a caught failure (the message boxes, once they exist);
  // standard error until then.
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const QString& text);

  Reporter reporter_;
  bool reporting_ = false;
};

}  // namespace kvt::app
