/*
 * Shows one DriveList in a one-column tree and keeps Qt's own ticking and selecting out of it.
 * Sync copies the model into the items and reuses existing ones. The mouse handlers turn a left
 * press and its release into one entryClicked, which carries the row and whether the check box was
 * hit. Space sends a check-box click for the focused entry. currentChanged passes arrow-key moves
 * back into the model, except while syncing_ is set.
 */
#include "ui/drivelistview.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include "ui/pictures.h"
#include "ui/qttext.h"

namespace kvt::ui {

QRect DriveItemDelegate::CheckBoxRect(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  // The copy is filled from the index by initStyleOption, so the style sees the entry's check
  // state, text and icon and places the indicator where it is drawn; without a widget the
  // application style measures it.
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
}

DriveListView::DriveListView(DriveList& list, QWidget* parent)
    : QTreeWidget(parent), list_(list), delegate_(new DriveItemDelegate(this)) {
  setItemDelegate(delegate_);
  setColumnCount(1);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setIconSize(QSize(kDriveImageSize, kDriveImageSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(true);
  // The header stays hidden until SetColumnTitle gets a non-empty title.
  setHeaderHidden(true);
}

void DriveListView::SetColumnTitle(const QString& title) {
  setHeaderLabels({title});
  setHeaderHidden(title.isEmpty());
}

void DriveListView::Sync() {
  // syncing_ stops currentChanged from writing the row back into the model while setCurrentItem
  // below moves the current item.
  syncing_ = true;
  const int count = list_.Count();
  while (topLevelItemCount() > count) delete takeTopLevelItem(topLevelItemCount() - 1);
  // Surplus items were deleted from the end and existing ones are reused by row, so a model count
  // of zero leaves the view empty.
  for (int row = 0; row < count; ++row) {
    const DriveListEntry& entry = list_.At(row);
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) {
      item = new QTreeWidgetItem(this);
      // New items are user-checkable but not editable; the view's own mouse handling never toggles
      // them.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    const QString caption = Q(entry.Caption);
    if (item->text(0) != caption) item->setText(0, caption);
    // A new item reads as image index 0, so the null-icon test makes sure an entry with picture 0
    // still gets its icon.
    if (item->data(0, Qt::UserRole).toInt() != entry.ImageIndex || item->icon(0).isNull()) {
      item->setData(0, Qt::UserRole, entry.ImageIndex);
      item->setIcon(0, DriveIcon(entry.ImageIndex));
    }
    const Qt::CheckState state = entry.Checked ? Qt::Checked : Qt::Unchecked;
    // A new item has no check-state data and reads as unchecked; the validity test gives an
    // unchecked entry its check box anyway.
    if (item->checkState(0) != state || !item->data(0, Qt::CheckStateRole).isValid()) {
      item->setCheckState(0, state);
    }
  }
  const int selected = list_.Selected();
  const int focused = list_.Focused();
  // NoUpdate moves the current item without touching the selection, which is then rebuilt from the
  // model alone.
  if (focused != DriveList::None) {
    setCurrentItem(topLevelItem(focused), 0, QItemSelectionModel::NoUpdate);
  }
  clearSelection();
  // The model's selected index is used directly as a row, so it must be None or below Count.
  if (selected != DriveList::None) topLevelItem(selected)->setSelected(true);
  setEnabled(list_.Enabled());
  syncing_ = false;
}

QRect DriveListView::CheckBoxRect(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return {};
  const QModelIndex index = indexFromItem(item);
  QStyleOptionViewItem option;
  // The option is built as the view builds it for painting, with the row's visual rectangle, so
  // the delegate measures the spot that is drawn.
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return delegate_->CheckBoxRect(option, index);
}

QPoint DriveListView::CaptionPoint(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return {};
  const QRect row_rect = visualRect(indexFromItem(item));
  // X lies past the check box, the picture and a 20-pixel gap: with a check box ending at 20 and
  // 32-pixel pictures it is 72. Y is the row's middle.
  return QPoint(CheckBoxRect(row).right() + kDriveImageSize + 20, row_rect.center().y());
}

ListClick DriveListView::ClickAt(const QPoint& position) const {
  const QModelIndex index = indexAt(position);
  // A position below the last row gives the default click, the empty area.
  if (!index.isValid()) return ListClick{};
  const int row = index.row();
  return ListClick{row, CheckBoxRect(row).contains(position)};
}

void DriveListView::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms the click; the event is accepted without the base handler, so Qt never
  // selects, ticks or starts a drag here.
  pressed_ = event->button() == Qt::LeftButton;
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void DriveListView::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs both a left press and a left release; the press is disarmed either way.
  const bool click = pressed_ && event->button() == Qt::LeftButton;
  pressed_ = false;
  event->accept();
  if (click) emit entryClicked(ClickAt(event->position().toPoint()));
}

void DriveListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click; its release counts as a click.
  mousePressEvent(event);
}

// Moves are swallowed so dragging over rows changes neither current item nor selection.
void DriveListView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void DriveListView::keyPressEvent(QKeyEvent* event) {
  // Space alone counts as a click on the focused entry's check box and does nothing when no entry
  // is focused; other keys, and Space with modifiers, go to the tree's own handling.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (list_.Focused() != DriveList::None) emit entryClicked(ListClick{list_.Focused(), true});
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void DriveListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeWidget::currentChanged(current, previous);
  // Changes made by Sync, and moves to no item, are not written back.
  if (syncing_ || !current.isValid()) return;
  // Moving with the arrow keys moves the list's focus and selection.
  list_.SetFocused(current.row());
  list_.SetSelected(current.row());
}

}  // namespace kvt::ui
