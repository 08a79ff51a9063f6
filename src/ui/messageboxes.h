// The message boxes of the windows behind one seam: the program shows real
// QMessageBoxes, a test answers them. Captions and button texts come from
// the catalogue in the active language.
#pragma once

#include <QString>
#include <vector>

#include "strings/kvtstrings.h"
#include "strings/messagedialogs.h"

class QWidget;

namespace kvt::ui {

enum class BoxIcon { None, Information, Warning, Error, Question };

// One box as the windows ask for it. `buttons` in the order shown; an
// empty list is the platform's own box with its single OK button.
struct BoxRequest {
  QWidget* owner = nullptr;
  QString title;
  QString text;
  BoxIcon icon = BoxIcon::None;
  std::vector<Button> buttons;
  Button defaultButton = Button::OK;
};

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows the box and returns the button pressed (OK for the plain box;
  // the last button when the box is closed without choosing one).
  virtual Button Show(const BoxRequest& request) = 0;
};

// Real modal boxes.
class QtMessageBoxes final : public IMessageBoxes {
 public:
  explicit QtMessageBoxes(const KVTStrings& strings) : strings_(strings) {}
  Button Show(const BoxRequest& request) override;

 private:
  const KVTStrings& strings_;
};

// The boxes the windows build, with the catalogue's captions.
class MessageBoxes {
 public:
  MessageBoxes(IMessageBoxes& boxes, const KVTStrings& strings)
      : boxes_(boxes), strings_(strings) {}

  // A message dialog of `kind`: its caption by kind, the given buttons.
  Button Dialog(QWidget* owner, DialogKind kind, const QString& text, std::vector<Button> buttons,
                Button defaultButton);
  // A confirmation with Yes and No; true for Yes.
  bool AskYesNo(QWidget* owner, const QString& text);
  // The platform's plain box with an explicit caption.
  void Plain(QWidget* owner, BoxIcon icon, const QString& title, const QString& text);
  // The plain box titled with the application title (a system error text).
  void SystemError(QWidget* owner, const QString& text);

  const KVTStrings& strings() const { return strings_; }
  IMessageBoxes& seam() { return boxes_; }

 private:
  IMessageBoxes& boxes_;
  const KVTStrings& strings_;
};

}  // namespace kvt::ui
