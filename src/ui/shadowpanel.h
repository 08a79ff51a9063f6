// A white panel framed by a drop-shadow border 11 pixels wide; its
// children sit inside the border.
#pragma once

#include <QWidget>

namespace kvt::ui {

inline constexpr int kShadowBorder = 11;

class ShadowPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ShadowPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvt::ui
