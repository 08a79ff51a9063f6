/*
 * Helpers for the Start and Abort labels of the run dialogs. A caption's '&' marks its access key,
 * and one QShortcut child per label turns Alt plus that key into the label's clicked signal. Hover
 * feedback recolours the text through the palette's WindowText role and switches the pointer. The
 * main window is hidden and disabled together while a run dialog covers it.
 */
#include "ui/runlabels.h"

#include <QShortcut>

#include "strings/messagedialogs.h"
#include "ui/clickablelabel.h"
#include "ui/qttext.h"

namespace kvt::ui {

void SetAccessCaption(ClickableLabel* label, const QString& caption) {
  QString shown = caption;
  // A doubled '&&' is parked as \x01 so that removing single '&' keeps literal ampersands: "Save
  // && E&xit" becomes "Save \x01 Exit", then "Save & Exit".
  shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
  shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  label->SetCaption(shown);
  // AccessKey is given the unstripped caption. A caption without a key returns before any shortcut
  // is made or changed.
  const QString key = Q(AccessKey(S(caption)));
  if (key.isEmpty()) return;
  // A shortcut made by an earlier call is reused, so a new caption rebinds the key instead of
  // adding a second shortcut to the label.
  auto* shortcut = label->findChild<QShortcut*>(QString(), Qt::FindDirectChildrenOnly);
  if (shortcut == nullptr) {
    shortcut = new QShortcut(label);
    QObject::connect(shortcut, &QShortcut::activated, label, [label] {
      // While the label is disabled the key does nothing.
      if (label->isEnabled()) emit label->clicked();
    });
  }
  shortcut->setKey(QKeySequence(QStringLiteral("Alt+") + key));
}

void ShowHover(ClickableLabel* label, bool inside, bool hand) {
  SetTextColour(label, inside ? kHoverColour : kRestColour);
  label->setCursor(inside && hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CoverMainWindow(QWidget* main, bool covered) {
  if (main == nullptr) return;
  main->setEnabled(!covered);
  main->setVisible(!covered);
}

void SetTextColour(ClickableLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace kvt::ui
