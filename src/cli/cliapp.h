// kvtimg's commands over the runs: what main() calls once the platform,
// the language and the catalogue are set up.
#pragma once

#include <csignal>
#include <functional>
#include <span>
#include <string>

#include "cli/targetpath.h"
#include "cli/terminalhost.h"
#include "imaging/devicerun.h"
#include "platform/locale.h"
#include "platform/storage.h"
#include "platform/volumes.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/languagedispatcher.h"

namespace kvt::cli {

// Exit statuses.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitStopped = 3;
// Done, but not every sector could be read: unreadable sectors were stored
// or written as zeros, or only the whole blocks of an incomplete image
// were restored.
inline constexpr int ExitIncomplete = 4;

struct CliEnvironment {
  IStorage& storage;
  ILocale& locale;
  IVolumes& volumes;
  const MessageCatalogue& catalogue;
  const LanguageDispatcher& languages;
  const KVTStrings& strings;
  HostStreams streams;
  // Set by the Ctrl-C handler; the runs see it at their next block.
  const volatile std::sig_atomic_t& stopFlag;
  // How a path on the command line is examined (tests hand in canned facts).
  std::function<PathFacts(const std::string&)> examine = GatherFacts;
};

// The exit status of a run's result: done 0 (4 when not every sector could
// be read), stopped 3, failed or refused 1.
int ExitStatus(const RunResult& result);

// Runs the command in `args` (the arguments after the program name) and
// returns the exit status.
int RunCli(std::span<const std::string> args, CliEnvironment& env);

}  // namespace kvt::cli
