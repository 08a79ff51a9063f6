/*
 * Strips the blanks around a catalogue font name and one leading "@", so "@ Arial" gives "Arial".
 */
#include "strings/fonthint.h"

namespace kvt {

std::string FontFamilyHint(std::string_view catalogue_name) {
  std::string_view name = catalogue_name;
  const auto trim = [&name] {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  };
  trim();
  // Only one "@" is removed, and trimming again drops the blanks that followed it.
  if (name.starts_with('@')) {
    name.remove_prefix(1);
    trim();
  }
  return std::string(name);
}

}  // namespace kvt
