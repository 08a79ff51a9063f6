// Filling the "%s" places of a catalogue text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kvt {

// `pattern` with its "%s" places replaced by `args` in order. A place with
// no argument left stays "%s"; arguments beyond the places are ignored. An
// argument's own "%s" is not expanded again.
std::string FormatTextList(std::string_view pattern, std::initializer_list<std::string_view> args);

template <class... Args>
std::string FormatText(std::string_view pattern, const Args&... args) {
  return FormatTextList(pattern, {std::string_view(args)...});
}

}  // namespace kvt
