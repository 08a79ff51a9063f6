// The Start and Abort labels of the run dialogs: a caption whose '&' marks
// an access key (Alt and the key click it), and the hover colours.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace kvt::ui {

class ClickableLabel;

inline const QColor kHoverColour(69, 196, 97);
inline const QColor kRestColour(76, 76, 76);

// Shows `caption` without its access-key ampersand and makes Alt and the
// key click the label.
void SetAccessCaption(ClickableLabel* label, const QString& caption);

// Hover feedback of Start and Abort: green text while the pointer is over
// the label, grey when it leaves; the hand pointer only while `hand`.
void ShowHover(ClickableLabel* label, bool inside, bool hand);

// The main window while a run dialog is open: hidden and disabled
// (`covered`), or shown and enabled again. Null is ignored.
void CoverMainWindow(QWidget* main, bool covered);

// The label's text colour.
void SetTextColour(ClickableLabel* label, const QColor& colour);

}  // namespace kvt::ui
