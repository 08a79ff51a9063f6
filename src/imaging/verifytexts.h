// The texts of the verify pass that follows a restore, clone or create run
// on request, in the active language.
#pragma once

#include <string>

#include "strings/catalogue.h"
#include "strings/languagedispatcher.h"

namespace kvt {

struct VerifyTexts {
  std::string Phase;        // strSVerifyPhase: the pass's name beside its progress
  std::string Starting;     // strSVerifyStarting
  std::string Passed;       // strSVerifyPassed: sectors
  std::string ImagePassed;  // strSVerifyImagePassed: sectors
  std::string Differ;       // strSVerifyDiffer: count, device or file, first sector
  std::string Unreadable;   // strSVerifyUnreadable: count, device or file, first sector
  std::string Failed;       // strSVerifyFailed: the reason
  std::string Stopped;      // strSVerifyStopped: sectors checked
};

VerifyTexts LoadVerifyTexts(const MessageCatalogue& catalogue, const LanguageDispatcher& languages);

}  // namespace kvt
