#include "strings/messagedialogs.h"

namespace kvt {

std::string MessageDialogCaption(const KVTStrings& strings, DialogKind kind) {
  switch (kind) {
    case DialogKind::Warning:
      return strings.strStrMsgDlgWarning;
    case DialogKind::Error:
      return strings.strStrMsgDlgError;
    case DialogKind::Information:
      return strings.strStrMsgDlgInformation;
    case DialogKind::Confirmation:
      return strings.strStrMsgDlgConfirm;
    case DialogKind::Custom:
      break;
  }
  return std::string(kApplicationTitle);
}

std::string ButtonText(const KVTStrings& strings, Button button) {
  switch (button) {
    case Button::Yes:
      return strings.strStrMsgDlgYes;
    case Button::No:
      return strings.strStrMsgDlgNo;
    case Button::OK:
      return strings.strStrMsgDlgOK;
    case Button::Cancel:
      return strings.strStrMsgDlgCancel;
    case Button::Abort:
      return strings.strStrMsgDlgAbort;
    case Button::Retry:
      return strings.strStrMsgDlgRetry;
    case Button::Ignore:
      return strings.strStrMsgDlgIgnore;
    case Button::All:
      return strings.strStrMsgDlgAll;
    case Button::NoToAll:
      return strings.strStrMsgDlgNoToAll;
    case Button::YesToAll:
      return strings.strStrMsgDlgYesToAll;
    case Button::Help:
      break;
  }
  return strings.strStrMsgDlgHelp;
}

}  // namespace kvt
