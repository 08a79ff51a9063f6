/*
 * Builds the verify pass's eight texts, each looked up by its catalogue key through CatalogueText
 * in the active language.
 */
#include "imaging/verifytexts.h"

namespace kvt {

VerifyTexts LoadVerifyTexts(const MessageCatalogue& catalogue,
                            const LanguageDispatcher& languages) {
  // The lambda captures both sources by reference and lives only for this call.
  const auto text = [&](std::string_view key) { return CatalogueText(catalogue, languages, key); };
  VerifyTexts t;
  t.Phase = text("strSVerifyPhase");
  t.Starting = text("strSVerifyStarting");
  t.Passed = text("strSVerifyPassed");
  t.ImagePassed = text("strSVerifyImagePassed");
  t.Differ = text("strSVerifyDiffer");
  t.Unreadable = text("strSVerifyUnreadable");
  t.Failed = text("strSVerifyFailed");
  t.Stopped = text("strSVerifyStopped");
  return t;
}

}  // namespace kvt
