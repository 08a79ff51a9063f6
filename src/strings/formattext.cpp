/*
 * Scans the pattern once, copying it byte by byte and putting the next argument in place of each
 * "%s".
 */
#include "strings/formattext.h"

namespace kvt {

std::string FormatTextList(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size());
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "%" not followed by "s" is copied as it is, so "%%s" gives "%" followed by the argument.
    // Inserted text is never scanned again.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
        next != args.end()) {
      out += *next++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace kvt
