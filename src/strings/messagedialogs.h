// Captions and button texts of the message boxes the program builds. Texts
// keep their access-key ampersand ("&Yes": Y is the access key).
#pragma once

#include <string>
#include <string_view>

#include "strings/kvtstrings.h"

namespace kvt {

// The application title, the caption of custom boxes.
inline constexpr std::string_view kApplicationTitle = "NOLDAK Reded Copy";

enum class DialogKind { Warning, Error, Information, Confirmation, Custom };

enum class Button { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

std::string MessageDialogCaption(const KVTStrings& strings, DialogKind kind);
std::string ButtonText(const KVTStrings& strings, Button button);

// The access key a text marks: the character after a single '&' ("&&" is a
// literal '&'), as its UTF-8 bytes, an ASCII letter in lower case; empty
// when the text marks none.
std::string AccessKey(std::string_view text);

}  // namespace kvt
