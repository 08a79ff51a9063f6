/*
 * Builds kvtimg's usage synopsis, full help and per-command help from two tables. The command
 * table gives each command's synopsis and summary. The option table lists each option with the
 * blank-separated commands that take it, and an option appears twice when its meaning differs
 * between commands. HelpText lists both tables with shared notes on operands and exit status;
 * CommandHelpText takes one command and only the options whose list names it.
 */
#include "cli/clihelp.h"

#include <array>

#include "cli/cliargs.h"

namespace kvt::cli {

namespace {

struct CommandHelp {
  std::string_view name;
  std::string_view operands;
  std::string_view synopsis;  // after "kvtimg "
  std::string_view summary;
};

// The order here is the order of the usage lines and of the Commands section.
constexpr std::array<CommandHelp, 7> kCommandHelp = {{
    {"list", "", "list", "list the physical drives with their partitions, then the logical drives"},
    {"create", "SOURCE IMAGE",
     "create [--level low|medium|high|none|raw] [--virtual] [--valid-partitions]\n"
     "                     [--retries N] [--log] [--verify] [--yes] SOURCE IMAGE",
     "store the sectors of SOURCE in the image file IMAGE"},
    {"restore", "IMAGE TARGET", "restore [--verify] [--yes] IMAGE TARGET",
     "write an image (or any raw sector dump) onto TARGET, overwriting it"},
    {"clone", "SOURCE DEST", "clone [--log] [--verify] [--yes] SOURCE DEST",
     "copy the sectors of SOURCE onto DEST block by block, overwriting DEST"},
    {"info", "IMAGE", "info [--verify] IMAGE", "show the header and block count of an image file"},
    {"mount", "IMAGE DIR", "mount [-f] IMAGE DIR",
     "serve a compressed image read-only at DIR (disk, part1.., info.txt)"},
    {"help", "[COMMAND]", "help [COMMAND]", "show this help, or the help of one command"},
}};

struct OptionHelp {
  std::string_view option;
  std::string_view commands;  // the commands that take it, separated by blanks
  std::string_view text;
};

// --verify has two entries: the general help shows both, and a command's help shows only the one
// naming it.
constexpr std::array<OptionHelp, 9> kOptionHelp = {{
    {"--level LEVEL", "create",
     "low, medium (default), high, none (uncompressed) or raw (no header)"},
    {"--virtual", "create", "read the whole source but write no blocks: a trial run"},
    {"--valid-partitions", "create",
     "of a whole drive, read only up to the end of its last partition"},
    {"--retries N", "create", "read attempts for an unreadable sector, 1 to 10 (default 1)"},
    {"--log", "create clone", "save the log too: IMAGE.log, or clone's into this folder"},
    {"--verify", "info", "inflate every block and check the index table against the blocks"},
    {"--verify", "create restore clone",
     "read back what was written (uncached) and compare"},
    {"-f, --foreground", "mount", "stay in the foreground (Ctrl-C unmounts)"},
    {"--yes", "create restore clone", "answer every question Yes"},
}};

constexpr std::string_view kOperands =
    "SOURCE, TARGET and DEST are device nodes (/dev/sdb, /dev/sdb2) or regular files, which\n"
    "count as a whole drive. Writing to a device with a mounted partition in range is refused.\n"
    "Questions are asked on the terminal; without one a question counts as No. Ctrl-C stops\n"
    "a run after the current block.\n";

constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0  done\n"
    "  1  failed, or refused before it started (a No to a question too)\n"
    "  2  usage error\n"
    "  3  stopped by Ctrl-C\n"
    "  4  done, but not every sector could be read (create, clone): those were stored or\n"
    "     written as zeros and the log lists them\n";

// "  text" padded to a column, so the descriptions line up.
std::string Entry(std::string_view left, std::string_view right) {
  constexpr size_t kColumn = 24;
  std::string line = "  ";
  line.append(left);
  // Pads to column 24, and an entry already that wide gets one blank: "  --level LEVEL" is 15
  // characters, so nine blanks follow.
  line.append(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
  line.append(right).append("\n");
  return line;
}

bool Takes(const OptionHelp& option, std::string_view command) {
  std::string_view rest = option.commands;
  // Matches whole words only; the last word has no blank after it and runs to the end.
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    if (rest.substr(0, blank) == command) return true;
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return false;
}

// "create, clone" for an option's commands.
std::string CommandList(std::string_view commands) {
  std::string list;
  // Each blank becomes ", ", so "create restore clone" reads "create, restore, clone".
  for (char c : commands) list += c == ' ' ? std::string(", ") : std::string(1, c);
  return list;
}

std::string BuildUsage() {
  std::string usage;
  for (const CommandHelp& c : kCommandHelp) {
    // The first line starts with "usage: " and the rest with seven blanks, so every "kvtimg" lines
    // up under the first.
    usage.append(usage.empty() ? "usage: " : "       ").append("kvtimg ").append(c.synopsis);
    usage.append("\n");
  }
  return usage.append("       kvtimg --help | --version\n");
}

}  // namespace

const char* UsageText() {
  // Built on the first call and kept in a static, so the returned pointer stays valid for the rest
  // of the program.
  static const std::string usage = BuildUsage();
  return usage.c_str();
}

std::string VersionText() { return std::string("kvtimg ") + KVT_VERSION + "\n"; }

std::string HelpText() {
  // KVT_VERSION must expand to a string literal here, since it is joined to the adjacent literals
  // at compile time.
  std::string text = "kvtimg " KVT_VERSION
                     ": creates, restores and clones images of drives, partitions and "
                     "volumes.\n\n";
  text.append(UsageText()).append("\nCommands:\n");
  for (const CommandHelp& c : kCommandHelp) {
    // The left column is the name and its operands, e.g. "create SOURCE IMAGE"; "list" has none
    // and leaves a trailing blank.
    text.append(Entry(std::string(c.name).append(" ").append(c.operands), c.summary));
  }
  text.append("\nOptions:\n");
  for (const OptionHelp& o : kOptionHelp) {
    text.append(Entry(o.option, CommandList(o.commands) + ": " + std::string(o.text)));
  }
  text.append(Entry("-h, --help", "show this help; after a command, that command's help"));
  text.append(Entry("--version", "print the version"));
  text.append(Entry("--", "end of the options: what follows is an operand"));
  return text.append("\n").append(kOperands).append("\n").append(kExitStatus);
}

std::string CommandHelpText(std::string_view command) {
  for (const CommandHelp& c : kCommandHelp) {
    if (c.name != command) continue;
    std::string text = "usage: kvtimg ";
    text.append(c.synopsis).append("\n").append(c.summary).append("\n");
    std::string options;
    for (const OptionHelp& o : kOptionHelp) {
      // A command's help drops the commands column, because the command is already known.
      if (Takes(o, command)) options.append(Entry(o.option, o.text));
    }
    if (!options.empty()) text.append("\nOptions:\n").append(options);
    return text.append("\n").append(kExitStatus);
  }
  // An unknown name falls back to the full help; ParseArgs only hands in names from the command
  // table or "help", which is in this table too.
  return HelpText();
}

}  // namespace kvt::cli
