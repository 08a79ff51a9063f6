#include "strings/languagedispatcher.h"

#include <string>

namespace kvt {

Status LanguageDispatcher::SetActiveLanguage(int language) {
  if (!IsValidLanguage(language)) {
    return Error{"language out of range 1 to 6: " + std::to_string(language), "", -1, {}};
  }
  if (language == active_) return {};
  active_ = language;
  // A listener may link another window while we notify: index loop over a copy
  // of each listener, so growing the list never pulls one from under its call.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    Listener listener = listeners_[i];
    listener(active_);
  }
  return {};
}

void LanguageDispatcher::Link(Listener listener) {
  listeners_.push_back(listener);
  listener(active_);
}

}  // namespace kvt
