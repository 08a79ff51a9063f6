/*
 * Turns a parsed command line into a command run and an exit status. RunCli parses the arguments
 * and answers usage errors, help and version at once. It then makes the operands absolute and
 * dispatches to the command's runner with the environment and the texts of the current language.
 * ExitStatus maps a run's outcome to the declared status numbers.
 */
#include "cli/cliapp.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include "cli/cliargs.h"
#include "cli/clihelp.h"
#include "cli/cliinfo.h"
#include "cli/clitexts.h"
#include "cli/listcommand.h"
#include "cli/mountcommand.h"
#include "cli/runcommands.h"
#include "strings/formattext.h"

namespace kvt::cli {

namespace {

std::string UsageMessage(const CliTexts& texts, const UsageError& e) {
  // Each kind picks a catalogue message; only BadValue fills in two arguments, the option and the
  // value given.
  switch (e.kind) {
    case UsageError::NoCommand:
      return texts("strSCliNoCommand");
    case UsageError::UnknownCommand:
      return FormatText(texts("strSCliUnknownCommand"), e.argument);
    case UsageError::UnknownOption:
      return FormatText(texts("strSCliUnknownOption"), e.argument);
    case UsageError::MissingValue:
      return FormatText(texts("strSCliMissingValue"), e.argument);
    case UsageError::BadValue:
      return FormatText(texts("strSCliBadValue"), e.argument, e.value);
    case UsageError::Operands:
      return FormatText(texts("strSCliOperands"), e.argument);
  }
  // Reached only for a value outside the enumerators; the message is then empty.
  return {};
}

// The storage takes absolute paths only; a relative operand counts from
// the current directory.
std::string Absolute(const std::string& path) {
  // An empty operand (info's second, both of list's) stays empty, and an absolute path is kept as
  // typed.
  if (path.empty() || path[0] == '/') return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the absolute path cannot be formed, the relative path is passed on unchanged; otherwise dot
  // segments are folded, e.g. "img/../a.kvt" from /home becomes /home/a.kvt.
  return error ? path : absolute.lexically_normal().string();
}

// What --help, "help [COMMAND]" and --version print.
std::string HelpOrVersion(const Options& options) {
  if (options.command == Command::Version) return VersionText();
  // An empty first operand means the general help; a command name gives that command's help.
  return options.first.empty() ? HelpText() : CommandHelpText(options.first);
}

}  // namespace

int ExitStatus(const RunResult& result) {
  switch (result.Outcome) {
    case RunOutcome::Done:
      // A finished run counts as incomplete when any sector was unreadable or the image was
      // incomplete; either gives 4 instead of 0.
      return result.UnreadableSectors > 0 || result.IncompleteImage ? ExitIncomplete : ExitDone;
    case RunOutcome::Stopped:
      return ExitStopped;
    case RunOutcome::Failed:
    // Failed and refused share status 1 with the fallback below.
    case RunOutcome::Refused:
      break;
  }
  return ExitFailed;
}

int RunCli(std::span<const std::string> args, CliEnvironment& env) {
  const CliTexts texts(env.catalogue, env.languages);
  auto parsed = ParseArgs(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    // A usage error prints its message, then the whole synopsis, to the error stream and ends with
    // status 2.
    std::fprintf(env.streams.err, "kvtimg: %s\n%s", UsageMessage(texts, *error).c_str(),
                 UsageText());
    return ExitUsage;
  }
  Options options = std::get<Options>(parsed);
  if (options.command == Command::Help || options.command == Command::Version) {
    std::fputs(HelpOrVersion(options).c_str(), env.streams.out);
    return ExitDone;
  }
  // Operands are made absolute only after help is handled, because help's first operand is a
  // command name, not a path.
  options.first = Absolute(options.first);
  options.second = Absolute(options.second);
  switch (options.command) {
    // Help and version were answered above; these cases only complete the switch.
    case Command::Help:
    case Command::Version:
      break;
    case Command::Info:
      return RunInfo(env.storage, texts, options.first, options.verify, env.streams.out,
                     env.streams.err);
    case Command::Create:
      return RunCreateCommand(options, env, texts);
    case Command::Restore:
      return RunRestoreCommand(options, env, texts);
    case Command::Clone:
      return RunCloneCommand(options, env, texts);
    case Command::List:
      return RunListCommand(env);
    case Command::Mount:
      return RunMountCommand(options, env, texts);
  }
  return ExitUsage;
}

}  // namespace kvt::cli
