// The catalogue data built into the program, generated from the *.kvtcat
// files at build time. A file that was absent gives empty data.
#pragma once

#include <vector>

#include "strings/catalogue.h"

namespace kvt {

// The files of message rows, messages.kvtcat first.
std::vector<CatalogueSource> EmbeddedMessageFiles();
// The file of window entries.
CatalogueSource EmbeddedWindowFile();

}  // namespace kvt
