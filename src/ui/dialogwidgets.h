// Small builders the run dialogs share: a named child widget and a
// progress bar from 0 to 100 in a colour scheme.
#pragma once

#include <QColor>
#include <QProgressBar>
#include <QRect>

namespace kvt::ui {

inline const QColor kSkyBlue(135, 206, 235);
inline const QColor kBufferGreen(0, 160, 0);

template <typename T>
T* Named(QWidget* parent, const char* name) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

inline QProgressBar* Bar(QWidget* parent, const char* name, const QRect& bounds,
                         const QColor& colour) {
  auto* bar = Named<QProgressBar>(parent, name);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setGeometry(bounds);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Highlight, colour);
  bar->setPalette(palette);
  return bar;
}

}  // namespace kvt::ui
