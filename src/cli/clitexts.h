// Catalogue texts of the command line in the active language.
#pragma once

#include <string>
#include <string_view>

#include "strings/catalogue.h"
#include "strings/languagedispatcher.h"

namespace kvt::cli {

class CliTexts {
 public:
  CliTexts(const MessageCatalogue& catalogue, const LanguageDispatcher& languages)
      : catalogue_(catalogue), languages_(languages) {}
  // The text of message `key`; the key itself when the catalogue lacks it,
  // so a missing row shows up instead of an empty line.
  std::string operator()(std::string_view key) const {
    std::string text = CatalogueText(catalogue_, languages_, key);
    return text.empty() ? std::string(key) : text;
  }

 private:
  const MessageCatalogue& catalogue_;
  const LanguageDispatcher& languages_;
};

}  // namespace kvt::cli
