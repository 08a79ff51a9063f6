/*
 * Exercises the pieces of the kvtimg command line through table-driven cases: ParseArgs, which
 * turns an argument list into either Options or a UsageError; MapPath and GatherFacts, which turn
 * a path and what is known about it into the device and sector range a run works on; TerminalHost
 * with its yes/no, progress and logging helpers; and ExitStatus, which maps a run's outcome to the
 * process exit code. Each table row carries its input and expected output, and each failure
 * message names the row. The host tests swap in temporary files for the three standard streams so
 * what the host writes can be read back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/cliapp.h"
#include "cli/cliargs.h"
#include "cli/targetpath.h"
#include "cli/terminalhost.h"
#include "disk/globaltypes.h"

namespace kvt::cli {
namespace {

// Takes the vector by value, so a table row's braced list of strings can be passed straight in.
std::variant<Options, UsageError> Parse(std::vector<std::string> args) { return ParseArgs(args); }

// One accepted command line and the Options the parser must produce from it.
struct GoodCase {
  std::vector<std::string> args;
  Options expected;
};

// Starts from default Options, so only the command and operands differ; one-operand commands such
// as info and list leave second empty.
Options Make(Command command, std::string first, std::string second = "") {
  Options o;
  o.command = command;
  o.first = std::move(first);
  o.second = std::move(second);
  return o;
}

// Applies `change` to a copy, so a table row states only the fields that differ from Make's
// defaults.
template <class F>
Options With(Options o, F change) {
  change(o);
  return o;
}

TEST(CliArgs, AcceptsEachCommandWithItsOptions) {
  // The medium/retries-1 row expects plain Make output, so medium and 1 are the defaults. A lone
  // "--" ends option parsing, so later dash words become operands. Options may also follow
  // operands. -h after a command yields Help naming that command, and --version wins over the
  // command before it.
  const GoodCase cases[] = {
      {{"create", "/dev/sdb", "a.img"}, Make(Command::Create, "/dev/sdb", "a.img")},
      {{"create", "--level", "low", "--virtual", "--valid-partitions", "--retries", "7", "--log",
        "--yes", "/dev/sdb2", "b.img"},
       With(Make(Command::Create, "/dev/sdb2", "b.img"),
            [](Options& o) {
              o.level = Level::Low;
              // Chained assignment sets all four flags in one statement.
              o.virtualMode = o.validPartitions = o.log = o.yes = true;
              o.retries = 7;
            })},
      {{"create", "src", "--level=raw", "img", "--retries=10"},
       With(Make(Command::Create, "src", "img"),
            [](Options& o) {
              o.level = Level::Raw;
              // The "=" form is accepted too; 10 is the largest retry count, since 11 and 0 are
              // refused in the bad-usage table.
              o.retries = 10;
            })},
      {{"create", "--level", "high", "s", "i"},
       With(Make(Command::Create, "s", "i"), [](Options& o) { o.level = Level::High; })},
      {{"create", "--level", "none", "s", "i"},
       With(Make(Command::Create, "s", "i"), [](Options& o) { o.level = Level::None; })},
      {{"create", "--level", "medium", "--retries", "1", "s", "i"},
       Make(Command::Create, "s", "i")},
      {{"create", "--", "-odd-source", "i"}, Make(Command::Create, "-odd-source", "i")},
      {{"restore", "a.img", "/dev/sdc"}, Make(Command::Restore, "a.img", "/dev/sdc")},
      {{"restore", "--yes", "a.img", "/dev/sdc"},
       With(Make(Command::Restore, "a.img", "/dev/sdc"), [](Options& o) { o.yes = true; })},
      {{"clone", "--log", "/dev/sdb", "/dev/sdc"},
       With(Make(Command::Clone, "/dev/sdb", "/dev/sdc"), [](Options& o) { o.log = true; })},
      {{"info", "a.img"}, Make(Command::Info, "a.img")},
      {{"info", "a.img", "--verify"},
       With(Make(Command::Info, "a.img"), [](Options& o) { o.verify = true; })},
      {{"list"}, Make(Command::List, "")},
      {{"mount", "a.img", "/mnt"}, Make(Command::Mount, "a.img", "/mnt")},
      {{"mount", "-f", "a.img", "/mnt"},
       With(Make(Command::Mount, "a.img", "/mnt"), [](Options& o) { o.foreground = true; })},
      {{"mount", "a.img", "--foreground", "/mnt"},
       With(Make(Command::Mount, "a.img", "/mnt"), [](Options& o) { o.foreground = true; })},
      {{"mount", "a.img", "--", "-f"}, Make(Command::Mount, "a.img", "-f")},
      {{"create", "--verify", "s", "i"},
       With(Make(Command::Create, "s", "i"), [](Options& o) { o.verify = true; })},
      {{"restore", "--verify", "--yes", "a.img", "/dev/sdc"},
       With(Make(Command::Restore, "a.img", "/dev/sdc"),
            [](Options& o) { o.verify = o.yes = true; })},
      {{"clone", "s", "d", "--verify"},
       With(Make(Command::Clone, "s", "d"), [](Options& o) { o.verify = true; })},
      {{"--help"}, Options{}},
      {{"clone", "-h"}, Make(Command::Help, "clone")},
      {{"help", "info"}, Make(Command::Help, "info")},
      {{"list", "--version"}, Make(Command::Version, "")},
      {{"create", "--", "--help", "i"}, Make(Command::Create, "--help", "i")},
  };
  // Each argument is joined with a trailing space only to label failures.
  for (const GoodCase& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    auto parsed = Parse(c.args);
    // Stops the test on a UsageError, because the std::get below would throw on the wrong
    // alternative.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << line;
    const Options& o = std::get<Options>(parsed);
    const Options& e = c.expected;
    // Fields are compared one by one, so a failure names the field that differs.
    EXPECT_EQ(o.command, e.command) << line;
    EXPECT_EQ(o.level, e.level) << line;
    EXPECT_EQ(o.virtualMode, e.virtualMode) << line;
    EXPECT_EQ(o.validPartitions, e.validPartitions) << line;
    EXPECT_EQ(o.retries, e.retries) << line;
    EXPECT_EQ(o.log, e.log) << line;
    EXPECT_EQ(o.verify, e.verify) << line;
    EXPECT_EQ(o.yes, e.yes) << line;
    EXPECT_EQ(o.foreground, e.foreground) << line;
    EXPECT_EQ(o.first, e.first) << line;
    EXPECT_EQ(o.second, e.second) << line;
  }
}

TEST(CliArgs, RefusesBadUsageNamingTheCulprit) {
  // The error kind plus the argument and value the error must name, so a message can point at the
  // culprit.
  struct BadCase {
    std::vector<std::string> args;
    UsageError::Kind kind;
    std::string argument;
    std::string value;
  };
  // An option valid for one command is UnknownOption for another; wrong operand counts name the
  // command itself. A bare "-" counts as an unknown option, not an operand.
  const BadCase cases[] = {
      {{}, UsageError::NoCommand, "", ""},
      {{"backup", "a", "b"}, UsageError::UnknownCommand, "backup", ""},
      {{"create", "--level", "max", "s", "i"}, UsageError::BadValue, "--level", "max"},
      {{"create", "--level"}, UsageError::MissingValue, "--level", ""},
      {{"create", "--retries", "0", "s", "i"}, UsageError::BadValue, "--retries", "0"},
      {{"create", "--retries", "11", "s", "i"}, UsageError::BadValue, "--retries", "11"},
      {{"create", "--retries=3x", "s", "i"}, UsageError::BadValue, "--retries", "3x"},
      {{"create", "--virtual=1", "s", "i"}, UsageError::BadValue, "--virtual", "1"},
      {{"restore", "--log", "a", "b"}, UsageError::UnknownOption, "--log", ""},
      {{"restore", "--level", "low", "a", "b"}, UsageError::UnknownOption, "--level", ""},
      {{"clone", "--virtual", "a", "b"}, UsageError::UnknownOption, "--virtual", ""},
      {{"info", "--yes", "a"}, UsageError::UnknownOption, "--yes", ""},
      {{"create", "-v", "s", "i"}, UsageError::UnknownOption, "-v", ""},
      {{"create", "-", "i"}, UsageError::UnknownOption, "-", ""},
      {{"create", "s"}, UsageError::Operands, "create", ""},
      {{"restore", "a", "b", "c"}, UsageError::Operands, "restore", ""},
      {{"info"}, UsageError::Operands, "info", ""},
      {{"info", "a", "b"}, UsageError::Operands, "info", ""},
      {{"list", "/dev/sda"}, UsageError::Operands, "list", ""},
      {{"list", "--yes"}, UsageError::UnknownOption, "--yes", ""},
      {{"help", "backup"}, UsageError::UnknownCommand, "backup", ""},
      {{"help", "info", "list"}, UsageError::Operands, "help", ""},
      {{"mount", "--yes", "a", "b"}, UsageError::UnknownOption, "--yes", ""},
      {{"mount", "--verify", "a", "b"}, UsageError::UnknownOption, "--verify", ""},
      {{"list", "--verify"}, UsageError::UnknownOption, "--verify", ""},
      {{"create", "-f", "s", "i"}, UsageError::UnknownOption, "-f", ""},
      {{"mount", "a"}, UsageError::Operands, "mount", ""},
  };
  for (const BadCase& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    auto parsed = Parse(c.args);
    // Stops the test on accepted input, because std::get<UsageError> would throw.
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << line;
    const UsageError& e = std::get<UsageError>(parsed);
    EXPECT_EQ(e.kind, c.kind) << line;
    EXPECT_EQ(e.argument, c.argument) << line;
    EXPECT_EQ(e.value, c.value) << line;
  }
}

// Facts of a path that could be examined. Built by assignment: GCC 12
// warns falsely (-Wmaybe-uninitialized) on the aggregate form in a table.
PathFacts Facts(PathFacts::Type type, int64_t size,
                std::optional<linuxp::SysBlockDevice> device = std::nullopt) {
  PathFacts facts;
  facts.type = type;
  facts.size = size;
  facts.device = std::move(device);
  return facts;
}

TEST(CliPaths, MapsNodesAndFilesToTheRunsInputs) {
  // Partition 2 of sdb, starting at sector 2048 and 204,800 sectors long.
  linuxp::SysBlockDevice partition;
  partition.name = "sdb2";
  partition.disk = "sdb";
  partition.partition = true;
  partition.partitionNumber = 2;
  partition.start = 2048;
  partition.size = 204'800;
  // No partition flag: a whole disk whose disk name is its own.
  linuxp::SysBlockDevice disk;
  disk.name = "loop3";
  disk.disk = "loop3";
  disk.size = 1'000'000;

  struct Case {
    const char* name;
    std::string path;
    PathFacts facts;
    RunPath expected;
  };
  // A partition maps onto its parent disk, from sector 2048 to 2048 + 204,800 = 206,848. A whole
  // disk spans 0 to its sysfs size of 1,000,000. Without sysfs data the size in bytes is used:
  // 1,048,576 / 512 = 2048. A regular file of 1,000,000 bytes gives 1953.125 sectors, and the
  // partial sector is dropped, leaving 1953.
  const Case cases[] = {
      {"partition node",
       "/dev/sdb2",
       Facts(PathFacts::Block, 204'800 * 512, partition),
       {"/dev/sdb", dkPartition, 2048, 206'848}},
      {"whole disk",
       "/dev/loop3",
       Facts(PathFacts::Block, 1'000'000LL * 512, disk),
       {"/dev/loop3", dkPhysicalReded, 0, 1'000'000}},
      {"disk sysfs does not know",
       "/dev/odd",
       Facts(PathFacts::Block, 1'048'576),
       {"/dev/odd", dkPhysicalReded, 0, 2048}},
      {"regular file, partial sector ignored",
       "/tmp/x.bin",
       Facts(PathFacts::Regular, 1'000'000),
       {"/tmp/x.bin", dkPhysicalReded, 0, 1953}},
      {"empty file",
       "/tmp/e.bin",
       Facts(PathFacts::Regular, 0),
       {"/tmp/e.bin", dkPhysicalReded, 0, 0}},
  };
  for (const Case& c : cases) {
    Result<RunPath> r = MapPath(c.path, c.facts);
    // Stops the test on failure, because r-> reads the value.
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(r->devicePath, c.expected.devicePath) << c.name;
    EXPECT_EQ(r->kind, c.expected.kind) << c.name;
    EXPECT_EQ(r->start, c.expected.start) << c.name;
    EXPECT_EQ(r->end, c.expected.end) << c.name;
  }
}

// A PathFacts carrying an error yields a failure that keeps both the system text and the path.
TEST(CliPaths, RefusesMissingPathsAndOtherFileTypes) {
  PathFacts missing;
  missing.error = {2, "No such file or directory"};
  Result<RunPath> r = MapPath("/nope", missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().sys.text, "No such file or directory");
  EXPECT_EQ(r.error().path, "/nope");

  PathFacts directory;
  // A type of Other is refused even without an error set.
  directory.type = PathFacts::Other;
  EXPECT_FALSE(MapPath("/tmp", directory).ok());
}

TEST(CliPaths, GathersFactsOfRealPaths) {
  EXPECT_EQ(GatherFacts("/definitely/not/here").type, PathFacts::Missing);
  EXPECT_EQ(GatherFacts("/tmp").type, PathFacts::Other);
  // /proc/self/exe is a symbolic link to the test binary; expecting Regular means GatherFacts
  // follows the link.
  EXPECT_EQ(GatherFacts("/proc/self/exe").type, PathFacts::Regular);
}

TEST(CliHost, ReadsYesInTheActiveLanguage) {
  struct Case {
    const char* answer;
    const char* yesText;
    bool yes;
  };
  // Answers are trimmed and compared without case. The full word counts, or the access-key letter
  // alone; anything longer, such as "yess", is refused. For a yes text with a "(&Y)" marker, both
  // the word without the marker and the bare key letter count.
  const Case cases[] = {
      {"y\n", "&Yes", true},
      {"YES\n", "&Yes", true},
      {"  yes  \n", "&Yes", true},
      {"n\n", "&Yes", false},
      {"\n", "&Yes", false},
      {"yess\n", "&Yes", false},
      {"j\n", "&Ja", true},
      {"Ja\n", "&Ja", true},
      {"o\n", "&Oui", true},
      {"s\n", "&S\xC3\xAD", true},  // Spanish "Sí"
      {"s\xC3\xAD\n", "&S\xC3\xAD", true},
      {"\xE3\x81\xAF\xE3\x81\x84\n", "\xE3\x81\xAF\xE3\x81\x84(&Y)", true},  // "hai"
      {"\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88\n", "\xE3\x81\xAF\xE3\x81\x84(&Y)", false},
      {"y\n", "\xE3\x81\xAF\xE3\x81\x84(&Y)", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsYesAnswer(c.answer, c.yesText), c.yes) << c.answer << " / " << c.yesText;
  }
  // A single & is removed, && becomes a literal &, and a parenthesized "(&Y)" marker is dropped
  // entirely.
  EXPECT_EQ(WithoutAccessKey("&Yes"), "Yes");
  EXPECT_EQ(WithoutAccessKey("Save && quit"), "Save & quit");
  EXPECT_EQ(WithoutAccessKey("\xE3\x81\xAF\xE3\x81\x84(&Y)"), "\xE3\x81\xAF\xE3\x81\x84");
}

TEST(CliHost, ShowsProgressWithThroughputAndTimeLeft) {
  HostTexts texts;
  texts.progress = "%s %  %s/s  %s left";
  // 100 MiB in 10 s gives 10.00 MBytes per second. If 25 % took 10 s, the whole run takes 40 s,
  // leaving 0:00:30. With nothing done and no time elapsed, the time left shows as dashes. The
  // size text carries a trailing space, and " bytes" is padded to the width of the other units.
  EXPECT_EQ(ProgressLine(texts, 25, 100LL << 20, 10.0), "25 %  10.00 MBytes /s  0:00:30 left");
  EXPECT_EQ(ProgressLine(texts, 0, 0, 0.0), "0 %  0.00  bytes /s  -:--:-- left");
  EXPECT_EQ(ProgressLine(texts, 100, 1024, 1.0), "100 %  1.00 KBytes /s  0:00:00 left");
  // 3·3600 + 25·60 + 7 = 12,307 s; hours are unpadded, while minutes and seconds take two digits.
  EXPECT_EQ(DurationText(3 * 3600 + 25 * 60 + 7), "3:25:07");
}

// Runs `ask` against a host on temporary streams; returns what went to
// standard error.
struct HostRun {
  // The value AskYesNo returned, and what the host wrote to standard error and standard output.
  bool answer = false;
  std::string err;
  std::string out;
};

std::string ReadAll(std::FILE* f) {
  // The stream was just written, so its position is at the end; reading must start from the
  // beginning.
  std::rewind(f);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

HostRun Ask(const char* typed, bool inTerminal, bool answerYes) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(typed, in);
  // Rewound so the host reads the typed text from the start.
  std::rewind(in);
  // Stays 0, so the host never sees a stop request during these runs.
  static volatile std::sig_atomic_t noStop = 0;
  HostTexts texts;
  // The prompt shows these without their access keys, as "[Ja/Nein]" checked below.
  texts.yes = "&Ja";
  texts.no = "&Nein";
  texts.noTerminal = "NO-TERMINAL";
  HostRun run;
  {
    // The inner scope destroys the host before the files are read back, so the reads see
    // everything it wrote. The last argument is the retry count, as Retries() in the stop-flag
    // test shows.
    TerminalHost host(texts, {in, out, err, inTerminal, false}, noStop, answerYes, 1);
    run.answer = host.AskYesNo("Weiter?");
    host.Log("a log line");
  }
  run.err = ReadAll(err);
  run.out = ReadAll(out);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return run;
}

TEST(CliHost, AnswersQuestionsFromTheTerminalOrTheYesOption) {
  struct Case {
    const char* name;
    const char* typed;
    bool inTerminal;
    bool answerYes;
    bool expected;
    bool noTerminalNote;
  };
  // The --yes option answers Yes without regard to input, even over a typed "n". With no terminal,
  // the answer is No and the no-terminal note is printed. End of input also counts as No. The
  // prompt goes to standard error in every case.
  const Case cases[] = {
      {"typed yes", "j\n", true, false, true, false},
      {"typed no", "n\n", true, false, false, false},
      {"end of input", "", true, false, false, false},
      {"no terminal counts as No", "j\n", false, false, false, true},
      {"--yes without terminal", "", false, true, true, false},
      {"--yes wins over typed no", "n\n", true, true, true, false},
  };
  for (const Case& c : cases) {
    HostRun run = Ask(c.typed, c.inTerminal, c.answerYes);
    EXPECT_EQ(run.answer, c.expected) << c.name;
    EXPECT_NE(run.err.find("Weiter? [Ja/Nein]"), std::string::npos) << c.name;
    EXPECT_EQ(run.err.find("NO-TERMINAL") != std::string::npos, c.noTerminalNote) << c.name;
    EXPECT_EQ(run.out, "a log line\n") << c.name;
  }
}

// The flag is read at each call, not captured when the host is built.
TEST(CliHost, SeesTheStopFlagAtOnce) {
  static volatile std::sig_atomic_t stop = 0;
  std::FILE* sink = std::tmpfile();
  // One file serves as all three streams, and empty texts are enough here.
  TerminalHost host({}, {sink, sink, sink, false, false}, stop, false, 4);
  EXPECT_FALSE(host.StopRequested());
  stop = 1;
  EXPECT_TRUE(host.StopRequested());
  EXPECT_EQ(host.Retries(), 4);
  std::fclose(sink);
}

TEST(CliExit, MapsOutcomesToExitStatuses) {
  const auto result = [](RunOutcome outcome, int64_t unreadable = 0, bool incomplete = false) {
    // The outcome and an empty second member; the sector count and incomplete flag are set
    // afterward.
    RunResult r{outcome, {}};
    r.UnreadableSectors = unreadable;
    r.IncompleteImage = incomplete;
    return r;
  };
  // Done maps to 0; Failed and Refused map to 1; Stopped maps to 3. A Done run that lost sectors
  // or left the image incomplete maps to 4.
  EXPECT_EQ(ExitStatus(result(RunOutcome::Done)), 0);
  EXPECT_EQ(ExitStatus(result(RunOutcome::Failed)), 1);
  EXPECT_EQ(ExitStatus(result(RunOutcome::Refused)), 1);
  EXPECT_EQ(ExitStatus(result(RunOutcome::Stopped)), 3);
  // Done, but not every sector could be read.
  EXPECT_EQ(ExitStatus(result(RunOutcome::Done, 2)), 4);
  EXPECT_EQ(ExitStatus(result(RunOutcome::Done, 0, true)), 4);
  // Stopping or failing says more than the sectors lost on the way.
  EXPECT_EQ(ExitStatus(result(RunOutcome::Stopped, 2)), 3);
  EXPECT_EQ(ExitStatus(result(RunOutcome::Failed, 2)), 1);
}

}  // namespace
}  // namespace kvt::cli
