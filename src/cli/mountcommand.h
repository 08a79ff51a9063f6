// kvtimg mount: opens a compressed image for random access and serves it
// as a read-only file system.
#pragma once

#include "cli/cliapp.h"
#include "cli/cliargs.h"
#include "cli/clitexts.h"

namespace kvt::cli {

// Refuses a raw image (with the hint that it can be loop-mounted as it is)
// and one without index table; returns the exit status: 0 after a clean
// unmount, 1 when the image or the mount point cannot be used.
int RunMountCommand(const Options& options, CliEnvironment& env, const CliTexts& texts);

}  // namespace kvt::cli
