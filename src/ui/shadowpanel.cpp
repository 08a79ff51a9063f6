#include "ui/shadowpanel.h"

#include <QPainter>

namespace kvt::ui {

ShadowPanel::ShadowPanel(QWidget* parent) : QWidget(parent) {
  setContentsMargins(kShadowBorder, kShadowBorder, kShadowBorder, kShadowBorder);
}

void ShadowPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The shadow: darker the closer to the panel, offset down and right.
  const QRectF panel = QRectF(rect()).adjusted(4, 4, -8, -8);
  for (int i = 6; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 10 + 4 * (6 - i)));
    p.drawRoundedRect(panel.translated(3, 3).adjusted(-i / 2.0, -i / 2.0, i, i), 4 + i, 4 + i);
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(160, 180, 200), 1));
  p.drawRoundedRect(panel, 3, 3);
}

}  // namespace kvt::ui
