/*
 * Turns a BoxRequest into a modal QMessageBox and maps the pressed Qt button back to the program's
 * Button. MessageBoxes builds each request from a dialog kind, taking the caption from the
 * catalogue and choosing the icon. It sends every request through the IMessageBoxes seam, so
 * AskYesNo, Plain and SystemError all end in a single Show call.
 */
#include "ui/messageboxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "ui/qttext.h"

namespace kvt::ui {

namespace {

// BoxIcon::None, and any value not listed here, falls through to NoIcon.
QMessageBox::Icon QtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// The role Qt gives a button, so Escape and Enter behave as users expect.
QMessageBox::ButtonRole RoleOf(Button button) {
  switch (button) {
    case Button::Yes:
    case Button::YesToAll:
    case Button::All:
      return QMessageBox::YesRole;
    case Button::No:
    case Button::NoToAll:
      return QMessageBox::NoRole;
    case Button::Cancel:
    case Button::Abort:
      return QMessageBox::RejectRole;
    case Button::Help:
      return QMessageBox::HelpRole;
    case Button::OK:
    case Button::Retry:
    case Button::Ignore:
      // OK, Retry and Ignore share the fallback AcceptRole below.
      break;
  }
  return QMessageBox::AcceptRole;
}

}  // namespace

Button QtMessageBoxes::Show(const BoxRequest& request) {
  QMessageBox box(QtIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
                  request.owner);
  // An empty list means Qt's own OK box, and the result is OK however the box was dismissed.
  if (request.buttons.empty()) {
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Button::OK;
  }
  // Qt's clickedButton gives back only a pointer, so each added button's pointer is mapped to its
  // Button here.
  std::map<QAbstractButton*, Button> answers;
  for (Button button : request.buttons) {
    QPushButton* added = box.addButton(Q(ButtonText(strings_, button)), RoleOf(button));
    answers[added] = button;
    // When defaultButton is not in the list, no default is set here.
    if (button == request.defaultButton) box.setDefaultButton(added);
  }
  box.exec();
  auto answer = answers.find(box.clickedButton());
  // A null or unknown clicked button falls back to the last listed one; for AskYesNo's {Yes, No}
  // that is No, so the answer is false.
  return answer != answers.end() ? answer->second : request.buttons.back();
}

Button MessageBoxes::Dialog(QWidget* owner, DialogKind kind, const QString& text,
                            std::vector<Button> buttons, Button defaultButton) {
  BoxIcon icon = BoxIcon::None;
  switch (kind) {
    case DialogKind::Warning:
      icon = BoxIcon::Warning;
      break;
    case DialogKind::Error:
      icon = BoxIcon::Error;
      break;
    case DialogKind::Information:
      icon = BoxIcon::Information;
      break;
    case DialogKind::Confirmation:
      icon = BoxIcon::Question;
      break;
    case DialogKind::Custom:
      break;
  }
  // The caption comes from the catalogue by kind; Custom keeps BoxIcon::None.
  return boxes_.Show(BoxRequest{owner, Q(MessageDialogCaption(strings_, kind)), text, icon,
                                std::move(buttons), defaultButton});
}

bool MessageBoxes::AskYesNo(QWidget* owner, const QString& text) {
  return Dialog(owner, DialogKind::Confirmation, text, {Button::Yes, Button::No}, Button::Yes) ==
         Button::Yes;
}

void MessageBoxes::Plain(QWidget* owner, BoxIcon icon, const QString& title, const QString& text) {
  boxes_.Show(BoxRequest{owner, title, text, icon, {}, Button::OK});
}

void MessageBoxes::SystemError(QWidget* owner, const QString& text) {
  // A system error gets no icon and the fixed application title instead of a catalogue caption.
  Plain(owner, BoxIcon::None, Q(std::string(kApplicationTitle)), text);
}

}  // namespace kvt::ui
