/*
 * Turns a QLabel into a clickable control. A left press followed by a release inside it, or Space,
 * Return or Enter while it has focus, emits clicked. The pointer entering or leaving it is
 * reported as its own signals.
 */
#include "ui/clickablelabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kvt::ui {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  // Tab can reach the label, but a mouse click does not give it focus.
  setFocusPolicy(Qt::TabFocus);
  setTextFormat(Qt::PlainText);
}

void ClickableLabel::SetCaption(const QString& text) {
  setText(text);
  setAccessibleName(text);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs the left-button press to have started on this label and the release to land
  // inside it. Dragging out before releasing cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
  pressed_ = false;
  event->accept();
  if (click && isEnabled()) emit clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit mouseEntered();
}

void ClickableLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit mouseLeft();
}

}  // namespace kvt::ui
