/*
 * A picture button that renders two pixmaps up front, normal and bright, from its picture, caption
 * and font. It paints the bright one while the mouse is over it or it has keyboard focus. Caption
 * and font changes rebuild both pixmaps; hover and focus only choose which one is drawn.
 */
#include "ui/startbutton.h"

#include <QEvent>
#include <QPainter>

namespace kvt::ui {

StartButton::StartButton(StartPicture picture, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setFixedSize(kStartButtonWidth, kStartButtonHeight);
  // Tab focus lets the keyboard reach the button, and focus shows the bright picture.
  setFocusPolicy(Qt::TabFocus);
  Redraw();
}

void StartButton::SetCaption(const QString& text) {
  setText(text);
  setAccessibleName(text);
  Redraw();
}

void StartButton::Redraw() {
  // Both states are rendered here, so painting never renders text. Redraw must run after the
  // caption or font changes, or the old pixmaps stay on screen.
  normal_ = StartButtonPicture(picture_, false, text(), font());
  bright_ = StartButtonPicture(picture_, true, text(), font());
  update();
}

void StartButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.drawPixmap(0, 0, highlighted_ || hasFocus() ? bright_ : normal_);
}

void StartButton::SetHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  // The hand pointer follows the highlight, so it disappears together with the bright picture when
  // the mouse leaves.
  setCursor(highlighted ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void StartButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  SetHighlighted(true);
}

void StartButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  SetHighlighted(false);
}

void StartButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // The pixmaps hold the text drawn in the old font, so a font change rebuilds them.
  if (event->type() == QEvent::FontChange) Redraw();
}

}  // namespace kvt::ui
