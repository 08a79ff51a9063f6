// A text that acts like a link or a button: clicked by the left mouse
// button (or Space and Enter when it has the focus), a hand pointer while
// the mouse is over it, and its visible text as its accessible name.
#pragma once

#include <QLabel>

namespace kvt::ui {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

  // Sets the visible text and the accessible name together.
  void SetCaption(const QString& text);

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace kvt::ui
