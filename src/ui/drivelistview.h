// Shows one DriveList (drives, partitions or logical drives) with 32 x 32
// pictures and check boxes, and turns mouse clicks and Space into whole
// clicks for the tick rules. The view never ticks or selects on its own:
// the rules change the model, and Sync() shows the model.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "disk/drivelist.h"
#include "disk/tickrules.h"

namespace kvt::ui {

// Tells where an entry's check box is drawn.
class DriveItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QRect CheckBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

class DriveListView : public QTreeWidget {
  Q_OBJECT

 public:
  DriveListView(DriveList& list, QWidget* parent = nullptr);

  DriveList& Model() { return list_; }
  // Brings entries, captions, pictures, ticks, selection and the enabled
  // state in line with the model.
  void Sync();
  // The check box of entry `row` in viewport coordinates; empty when the
  // row is not shown.
  QRect CheckBoxRect(int row) const;
  // The middle of entry `row`'s caption in viewport coordinates.
  QPoint CaptionPoint(int row) const;
  // Shows the column title; an empty title hides the header.
  void SetColumnTitle(const QString& title);

 signals:
  // A click on an entry (or in an empty area), or Space on the focused entry.
  void entryClicked(const kvt::ListClick& click);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  ListClick ClickAt(const QPoint& position) const;

  DriveList& list_;
  DriveItemDelegate* delegate_;
  bool syncing_ = false;
  bool pressed_ = false;
};

}  // namespace kvt::ui
