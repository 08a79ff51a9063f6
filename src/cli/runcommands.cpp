/*
 * Turns parsed create, restore and clone commands into run options and starts the runs. Each
 * command first maps its paths through Resolve, which tells err why a path cannot be used. It then
 * builds a TerminalHost from the yes and retries options, logs the choices the windows would log,
 * fills its run's options and returns ExitStatus of the run's result.
 */
#include "cli/runcommands.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/terminalhost.h"
#include "disk/globaltypes.h"
#include "imaging/clonerun.h"
#include "imaging/createrun.h"
#include "imaging/devicerun.h"
#include "imaging/dialoglines.h"
#include "imaging/headerfill.h"
#include "imaging/restorerun.h"
#include "strings/formattext.h"
#include "strings/messagedialogs.h"

namespace kvt::cli {

namespace {

// The run's view of a path on the command line; nothing after telling the
// user why the path cannot be used.
std::optional<RunPath> Resolve(const std::string& path, CliEnvironment& env,
                               const CliTexts& texts) {
  // MapPath combines the path with what examine found about it; a success is returned as it is.
  Result<RunPath> mapped = MapPath(path, env.examine(path));
  if (mapped) return *mapped;
  const SysError& sys = mapped.error().sys;
  // A path the mapper rejects without a system reason is reported as not a device.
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

CreateCompression Compression(Level level) {
  switch (level) {
    case Level::Low:
      return CreateCompression::Low;
    case Level::High:
      return CreateCompression::High;
    case Level::None:
      return CreateCompression::None;
    case Level::Raw:
      return CreateCompression::Raw;
    case Level::Medium:
      break;
  }
  // Medium, and any value outside the cases, falls through to Medium.
  return CreateCompression::Medium;
}

// What names a path in the log, as a list entry's description would: the
// path as given and the size of its range.
std::string Description(const std::string& given, const RunPath& path,
                        const std::string& decimalSeparator) {
  // The byte count is the range's sector count times SectorSize: a range from sector 100 to 300
  // gives 200 sectors.
  return given + " " + SizeText((path.end - path.start) * SectorSize, decimalSeparator);
}

}  // namespace

int RunCreateCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  // The image goes into a regular file or a new one, never onto a device.
  const PathFacts::Type imageType = env.examine(options.second).type;
  // Regular and Missing pass; any other type is refused before the source is examined.
  if (imageType != PathFacts::Regular && imageType != PathFacts::Missing) {
    std::fprintf(env.streams.err, "%s\n",
                 FormatText(texts("strSCliImageNotFile"), options.second).c_str());
    return ExitFailed;
  }
  const std::optional<RunPath> source = Resolve(options.first, env, texts);
  if (!source) return ExitFailed;
  TerminalHost host = MakeHost(options, env, texts);
  // An empty source range is reported with strSBADDisk under the error title and ends the command.
  if (IsEmptyRange(source->start, source->end)) {
    host.ShowError(env.strings.strSTitleERROR, env.strings.strSBADDisk);
    return ExitFailed;
  }
  const std::string separator = env.locale.DecimalSeparator();
  host.Log(CreateSourceLine(env.strings, Description(options.first, *source, separator)));
  // The log choice line names the image path as given on the command line.
  if (options.log) host.Log(LogFileChoiceLine(env.strings, true, options.second));
  if (options.virtualMode) host.Log(VirtualChoiceLine(env.strings, true));
  CreateRunOptions create;
  create.SourcePath = source->devicePath;
  create.SourceKind = source->kind;
  create.SourceStart = source->start;
  create.SourceEnd = source->end;
  // The header is filled from the source range as given, before any cut, so ValidEndSector is
  // known below.
  create.Header =
      FillCreateHeader(env.storage, source->devicePath, source->kind, source->start, source->end);
  // Only a whole drive can be cut at the end of its last partition.
  if (options.validPartitions && source->kind == dkPhysicalReded) {
    // The source then ends at the header's ValidEndSector, and the cut range is logged.
    create.SourceEnd = create.Header.ValidEndSector;
    host.Log(ValidPartitionsLine(env.strings, create.SourceStart, create.SourceEnd, separator));
  }
  // Compression, virtual mode, log file and verify come straight from the options.
  create.Compression = Compression(options.level);
  create.Virtual = options.virtualMode;
  create.WriteLogFile = options.log;
  create.Verify = options.verify;
  create.ImagePath = options.second;
  const CreateRunTexts runTexts = LoadCreateRunTexts(env.strings, env.catalogue, env.languages);
  const CreateRunContext context{env.storage, env.volumes, env.locale, host, runTexts};
  return ExitStatus(RunCreate(context, std::move(create)));
}

int RunRestoreCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  // The image is named first on the command line, so it is checked first.
  if (!Resolve(options.first, env, texts)) return ExitFailed;
  const std::optional<RunPath> target = Resolve(options.second, env, texts);
  if (!target) return ExitFailed;
  RestoreOptions restore;
  restore.TargetPath = target->devicePath;
  restore.TargetStart = target->start;
  restore.TargetEnd = target->end;
  restore.ImageFileName = options.first;
  restore.TargetDescription = options.second;
  restore.Verify = options.verify;
  TerminalHost host = MakeHost(options, env, texts);
  const DeviceRunTexts runTexts = LoadDeviceRunTexts(env.strings, env.catalogue, env.languages);
  return ExitStatus(RunRestore(env.storage, host, runTexts, restore));
}

int RunCloneCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  // Source and destination are resolved in command-line order, so an unusable source is reported
  // before the destination is looked at.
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
  clone.Verify = options.verify;
  // The clone's log file goes to the current directory.
  std::error_code error;
  // With the error_code overload a failed lookup gives an empty path, so LogFolder becomes empty
  // instead of an exception being thrown.
  clone.LogFolder = std::filesystem::current_path(error).string();
  TerminalHost host = MakeHost(options, env, texts);
  const std::string separator = env.locale.DecimalSeparator();
  // Both ends are logged with their given paths and range sizes, as Description formats them.
  host.Log(CloneSourceLine(env.strings, Description(options.first, *source, separator)));
  host.Log(CloneDestinationLine(env.strings, Description(options.second, *dest, separator)));
  if (options.log) {
    const std::string logFile =
        CloneLogFilePath(clone.LogFolder, env.locale.ShortDate(env.locale.Now()));
    host.Log(LogFileChoiceLine(env.strings, true, logFile));
  }
  const DeviceRunTexts runTexts = LoadDeviceRunTexts(env.strings, env.catalogue, env.languages);
  return ExitStatus(RunClone(env.storage, env.locale, host, runTexts, clone));
}

}  // namespace kvt::cli
