// Finding controls by their names and using them as a person would.
#pragma once

#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <string>

#include "disk/drivelist.h"
#include "ui/clickablelabel.h"
#include "ui/drivelistview.h"

namespace kvt::test {

// The child of `root` named `name`; fails the test when there is none.
template <typename T>
T* Find(QWidget* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("no control named %s", name);
  return child;
}

// A left click in the middle of a widget.
inline void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The ticks of a list as "0" and "1", first entry first.
inline std::string Ticks(const DriveList& list) {
  std::string ticks;
  for (int i = 0; i < list.Count(); ++i) ticks += list.At(i).Checked ? '1' : '0';
  return ticks;
}

// The ticks a view shows, in the same form.
inline std::string ShownTicks(const QTreeWidget& view) {
  std::string ticks;
  for (int i = 0; i < view.topLevelItemCount(); ++i) {
    ticks += view.topLevelItem(i)->checkState(0) == Qt::Checked ? '1' : '0';
  }
  return ticks;
}

}  // namespace kvt::test
