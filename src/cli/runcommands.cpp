#include "cli/runcommands.h"

#include <cstdio>
#include <optional>

#include "cli/terminalhost.h"
#include "disk/globaltypes.h"
#include "imaging/clonerun.h"
#include "imaging/devicerun.h"
#include "imaging/restorerun.h"
#include "strings/formattext.h"
#include "strings/messagedialogs.h"

namespace kvt::cli {

namespace {

// The run's view of a path on the command line; nothing after telling the
// user why the path cannot be used.
std::optional<RunPath> Resolve(const std::string& path, CliEnvironment& env,
                               const CliTexts& texts) {
  Result<RunPath> mapped = MapPath(path, env.examine(path));
  if (mapped) return *mapped;
  const SysError& sys = mapped.error().sys;
  const std::string reason = sys.text.empty() ? texts("strSCliNotDevice") : sys.text;
  std::fprintf(env.streams.err, "%s\n",
               FormatText(texts("strSCliCannotUse"), path, reason).c_str());
  return std::nullopt;
}

HostTexts MakeHostTexts(const CliEnvironment& env, const CliTexts& texts) {
  HostTexts t;
  t.yes = env.strings.strStrMsgDlgYes;
  t.no = env.strings.strStrMsgDlgNo;
  t.noTerminal = texts("strSCliNoTerminal");
  t.stopping = texts("strSCliStopRequested");
  t.progress = texts("strSCliProgress");
  t.appTitle = std::string(kApplicationTitle);
  t.decimalSeparator = env.locale.DecimalSeparator();
  return t;
}

TerminalHost MakeHost(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  return TerminalHost(MakeHostTexts(env, texts), env.streams, env.stopFlag, options.yes,
                      options.retries);
}

}  // namespace

int RunRestoreCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  const std::optional<RunPath> target = Resolve(options.second, env, texts);
  if (!target) return ExitFailed;
  RestoreOptions restore;
  restore.TargetPath = target->devicePath;
  restore.TargetStart = target->start;
  restore.TargetEnd = target->end;
  restore.ImageFileName = options.first;
  restore.TargetDescription = options.second;
  TerminalHost host = MakeHost(options, env, texts);
  host.SetTotalBytes((target->end - target->start) * SectorSize);
  const DeviceRunTexts runTexts = LoadDeviceRunTexts(env.strings, env.catalogue, env.languages);
  return ExitStatus(RunRestore(env.storage, host, runTexts, restore).Outcome);
}

int RunCloneCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  const std::optional<RunPath> source = Resolve(options.first, env, texts);
  if (!source) return ExitFailed;
  const std::optional<RunPath> dest = Resolve(options.second, env, texts);
  if (!dest) return ExitFailed;
  CloneOptions clone;
  clone.SourcePath = source->devicePath;
  clone.SourceStart = source->start;
  clone.SourceEnd = source->end;
  clone.DestPath = dest->devicePath;
  clone.DestStart = dest->start;
  clone.DestEnd = dest->end;
  clone.DestDescription = options.second;
  clone.WriteLogFile = options.log;
  TerminalHost host = MakeHost(options, env, texts);
  host.SetTotalBytes((source->end - source->start) * SectorSize);
  const DeviceRunTexts runTexts = LoadDeviceRunTexts(env.strings, env.catalogue, env.languages);
  return ExitStatus(RunClone(env.storage, env.locale, host, runTexts, clone).Outcome);
}

}  // namespace kvt::cli

namespace kvt::cli {
int RunCreateCommand(const Options&, CliEnvironment&, const CliTexts&) { return ExitFailed; }
}  // namespace kvt::cli
