// kvtimg info: the header fields and block count of an image, and on
// request a check of every block and of the index table.
#pragma once

#include <cstdio>
#include <string>

#include "cli/clitexts.h"
#include "platform/storage.h"

namespace kvt::cli {

// Prints the image's facts to `out`; with `verify` walks every block.
// Faults go to `err`. Returns the exit status: 0 sound, 1 unreadable or
// damaged.
int RunInfo(IStorage& storage, const CliTexts& texts, const std::string& path, bool verify,
            std::FILE* out, std::FILE* err);

}  // namespace kvt::cli
