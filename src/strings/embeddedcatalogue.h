// The catalogue data built into the program, generated from the *.kvtcat
// files at build time. Empty when a file was absent.
#pragma once

#include <string_view>

namespace kvt {

std::string_view EmbeddedMessages();
std::string_view EmbeddedWindowEntries();

}  // namespace kvt
