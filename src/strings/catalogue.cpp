/*
 * Turns stored catalogue data into two lookup tables, one for messages and one for window entries.
 * Each source is parsed into rows, and the rows are appended to a Table. The Table's index maps a
 * key with its ASCII letters lower-cased to the row's position, and every lookup folds the key it
 * is asked for in the same way. Load builds the message table before the window table, and the
 * first failure ends the load with that error. Text reads one language column and falls back to
 * the German column when that text is empty.
 */
#include "strings/catalogue.h"

#include <utility>

#include "strings/embeddedcatalogue.h"

namespace kvt {
namespace {

// Only A to Z are folded. The parser admits no other letters in keys, so this is enough for the
// index.
std::string LowerAscii(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Result<MessageCatalogue::Table> MessageCatalogue::Table::Build(
    std::span<const CatalogueSource> sources) {
  Table table;
  for (const CatalogueSource& source : sources) {
    auto rows = ParseCatalogue(source.data, source.name);
    if (!rows) return rows.error();
    for (CatalogueRow& row : rows.value()) {
      // The index entry is made before the row is pushed, so rows_.size() is the position the row
      // is about to take. emplace refuses a key already present, whether it came from this file or
      // an earlier one, so "Foo" and "foo" collide. Build then fails as a whole, and -1 stands in
      // the error where a byte offset would be.
      if (!table.index_.emplace(LowerAscii(row.key), table.rows_.size()).second) {
        return Error{"catalogue key stored twice (letter case ignored): " + row.key,
                     std::string(source.name),
                     -1,
                     {}};
      }
      table.rows_.push_back(std::move(row));
    }
  }
  return table;
}

const CatalogueRow* MessageCatalogue::Table::Find(std::string_view key) const {
  const auto it = index_.find(LowerAscii(key));
  // The pointer points into rows_, so it stays good only while this table lives unchanged.
  return it == index_.end() ? nullptr : &rows_[it->second];
}

std::string MessageCatalogue::Table::Text(std::string_view key, int language) const {
  const CatalogueRow* row = Find(key);
  // A key with no row, or a language outside the valid range, gives "" before any column is
  // indexed.
  if (row == nullptr || !IsValidLanguage(language)) return {};
  const std::string& text = row->texts[static_cast<size_t>(language - 1)];
  // For example, language 3 with an empty third text returns texts[kLanguageDeutsch - 1]. That
  // text may itself be empty, and then the result is "".
  return text.empty() ? row->texts[kLanguageDeutsch - 1] : text;
}

Result<MessageCatalogue> MessageCatalogue::Load(std::span<const CatalogueSource> messages,
                                                std::span<const CatalogueSource> windows) {
  // The messages are parsed first. If they fail, the window sources are never parsed.
  auto message_table = Table::Build(messages);
  if (!message_table) return message_table.error();
  auto window_table = Table::Build(windows);
  if (!window_table) return window_table.error();
  MessageCatalogue catalogue;
  catalogue.messages_ = std::move(message_table).value();
  catalogue.windows_ = std::move(window_table).value();
  return catalogue;
}

Result<MessageCatalogue> MessageCatalogue::Load(std::string_view messages,
                                                std::string_view windows) {
  // These names appear only in error messages.
  const CatalogueSource message_file{"messages.kvtcat", messages};
  const CatalogueSource window_file{"windows.kvtcat", windows};
  return Load(std::span(&message_file, 1), std::span(&window_file, 1));
}

Result<MessageCatalogue> MessageCatalogue::LoadBuiltIn() {
  // The vector is kept in a local so that the span Load receives stays valid for the whole call.
  // An absent embedded file gives empty data, which parses into no rows.
  const std::vector<CatalogueSource> message_files = EmbeddedMessageFiles();
  const CatalogueSource window_file = EmbeddedWindowFile();
  return Load(message_files, std::span(&window_file, 1));
}

std::string MessageCatalogue::Text(std::string_view key, int language) const {
  return messages_.Text(key, language);
}

std::string MessageCatalogue::WindowText(std::string_view key, int language) const {
  return windows_.Text(key, language);
}

const CatalogueRow* MessageCatalogue::FindMessage(std::string_view key) const {
  return messages_.Find(key);
}

const CatalogueRow* MessageCatalogue::FindWindowEntry(std::string_view key) const {
  return windows_.Find(key);
}

std::string CatalogueText(const MessageCatalogue& catalogue, const LanguageDispatcher& languages,
                          std::string_view key) {
  return catalogue.Text(key, languages.ActiveLanguage());
}

std::string WindowText(const MessageCatalogue& catalogue, const LanguageDispatcher& languages,
                       std::string_view window, std::string_view control,
                       std::string_view property) {
  // For example, window "Main", control "Ok" and property "Caption" give "Main.Ok.Caption", and an
  // empty control gives "Main.Caption".
  std::string key(window);
  if (!control.empty()) key.append(".").append(control);
  key.append(".").append(property);
  return catalogue.WindowText(key, languages.ActiveLanguage());
}

}  // namespace kvt
