// A start-screen button: a 209 x 59 picture, normal or highlighted while
// the mouse is over it (with a hand pointer), showing its task's name.
#pragma once

#include <QAbstractButton>

#include "ui/pictures.h"

namespace kvt::ui {

class StartButton : public QAbstractButton {
  Q_OBJECT

 public:
  StartButton(StartPicture picture, QWidget* parent = nullptr);

  // Sets the task's name drawn on the button and its accessible name.
  void SetCaption(const QString& text);
  bool Highlighted() const { return highlighted_; }

  QSize sizeHint() const override { return {kStartButtonWidth, kStartButtonHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetHighlighted(bool highlighted);
  void Redraw();

  StartPicture picture_;
  bool highlighted_ = false;
  QPixmap normal_;
  QPixmap bright_;
};

}  // namespace kvt::ui
