// kvtimg create, restore and clone: map the paths, build the run's inputs
// and a terminal host, run, and turn the outcome into an exit status.
#pragma once

#include "cli/cliapp.h"
#include "cli/cliargs.h"
#include "cli/clitexts.h"

namespace kvt::cli {

int RunCreateCommand(const Options& options, CliEnvironment& env, const CliTexts& texts);
int RunRestoreCommand(const Options& options, CliEnvironment& env, const CliTexts& texts);
int RunCloneCommand(const Options& options, CliEnvironment& env, const CliTexts& texts);

}  // namespace kvt::cli
