// The message catalogue: message rows by key and window entries by
// "<Window>.<Control>.<Property>", each with one text per language.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"
#include "strings/languagedispatcher.h"

namespace kvt {

// One stored row: a key and its texts in catalogue column order (Deutsch first).
// Texts are UTF-8 with CR LF line breaks; an empty text means "not translated".
struct CatalogueRow {
  std::string key;
  std::array<std::string, kLanguageCount> texts;
};

// One stored data file: its name (used in errors) and its bytes.
struct CatalogueSource {
  std::string_view name;
  std::string_view data;
};

// Parses the stored form: per row the key and six texts, each ended by the
// byte 0x01, the row ended by CR LF; 0x19 0x1A inside a text is a line break.
// `name` names the data in errors. A malformed row gives an error naming the
// row (1-based number, key when readable) at the row's byte offset.
Result<std::vector<CatalogueRow>> ParseCatalogue(std::string_view data, std::string_view name);

class MessageCatalogue {
 public:
  // Builds the catalogue from stored message rows (in one or more files) and
  // window entries. Fails on a malformed row or on a key stored twice, in one
  // file or in two (letter case ignored).
  static Result<MessageCatalogue> Load(std::span<const CatalogueSource> messages,
                                       std::span<const CatalogueSource> windows);
  // The same for one file of each, named "messages.kvtcat" and "windows.kvtcat".
  static Result<MessageCatalogue> Load(std::string_view messages, std::string_view windows);
  // The catalogue built into the program.
  static Result<MessageCatalogue> LoadBuiltIn();

  // Text of message `key` (letter case ignored) in `language` (1 to 6). An
  // empty text falls back to the German one; no row, or a language outside
  // 1 to 6, gives the empty text.
  std::string Text(std::string_view key, int language) const;
  // The same for a window entry, by its full key "<Window>.<Control>.<Property>"
  // (or "<Window>.<Property>" for the window's own properties).
  std::string WindowText(std::string_view key, int language) const;

  // The row of a key, letter case ignored; nullptr when there is none.
  const CatalogueRow* FindMessage(std::string_view key) const;
  const CatalogueRow* FindWindowEntry(std::string_view key) const;

  // All rows, in stored order.
  const std::vector<CatalogueRow>& Messages() const { return messages_.rows(); }
  const std::vector<CatalogueRow>& WindowEntries() const { return windows_.rows(); }

  // Rows with a lookup that ignores letter case in keys.
  class Table {
   public:
    // Parses the sources into one table. Fails on a malformed row or a key
    // stored twice; the error names the file.
    static Result<Table> Build(std::span<const CatalogueSource> sources);
    const CatalogueRow* Find(std::string_view key) const;
    std::string Text(std::string_view key, int language) const;
    const std::vector<CatalogueRow>& rows() const { return rows_; }

   private:
    std::vector<CatalogueRow> rows_;
    std::unordered_map<std::string, size_t> index_;  // lower-case key -> row
  };

 private:
  Table messages_;
  Table windows_;
};

// Text of message `key` in the dispatcher's active language.
std::string CatalogueText(const MessageCatalogue& catalogue, const LanguageDispatcher& languages,
                          std::string_view key);

// Text of a window entry in the dispatcher's active language; the key is
// "<window>.<control>.<property>", or "<window>.<property>" when `control` is empty.
std::string WindowText(const MessageCatalogue& catalogue, const LanguageDispatcher& languages,
                       std::string_view window, std::string_view control,
                       std::string_view property);

}  // namespace kvt
