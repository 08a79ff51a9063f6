/*
 * Maps dialog kinds and buttons to texts held in a KVTStrings, and finds the access key that a
 * text marks. Captions and button texts are copied out of the strings, so they follow whatever
 * UpdateStrings last wrote there.
 */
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
  // Custom boxes, and any kind the switch does not name, get the application title instead of a
  // caption from the strings.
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
  // Help, and any button the switch does not name, reach this return.
  return strings.strStrMsgDlgHelp;
}

std::string AccessKey(std::string_view text) {
  // The loop stops one character short of the end, so a trailing '&' marks nothing. For "&&Save
  // &As", the pair at 0 is skipped, and the '&' at 6 is followed by 'A', which gives "a".
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i + 1]);
    if (lead >= 'A' && lead <= 'Z') return std::string(1, static_cast<char>(lead - 'A' + 'a'));
    // Takes as many bytes as the lead byte announces: one below 0x80, two below 0xE0, three below
    // 0xF0, otherwise four. substr shortens the result when the text ends sooner.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::string(text.substr(i + 1, length));
  }
  return {};
}

}  // namespace kvt
