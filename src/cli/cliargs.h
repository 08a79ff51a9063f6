// The command line of kvtimg, parsed without touching the system.
#pragma once

#include <span>
#include <string>
#include <variant>

namespace kvt::cli {

enum class Command { Create, Restore, Clone, Info, Help, List, Version, Mount };

// The compression choices of the create dialog, "raw" included.
enum class Level { Low, Medium, High, None, Raw };

struct Options {
  Command command = Command::Help;
  Level level = Level::Medium;
  bool virtualMode = false;      // --virtual
  bool validPartitions = false;  // --valid-partitions
  int retries = 1;               // --retries N, 1 to 10
  bool log = false;              // --log
  bool verify = false;           // --verify: info checks every block, the runs read back
  bool yes = false;              // --yes: every question is answered Yes
  bool foreground = false;       // mount -f, --foreground
  // The two operands: create SOURCE IMAGE, restore IMAGE TARGET, clone
  // SOURCE DEST; mount IMAGE DIR; info IMAGE (second empty); list none;
  // help the command whose help is asked for (empty: the overview).
  std::string first;
  std::string second;
};

// Why a command line was refused; `argument` and `value` fill the message.
struct UsageError {
  enum Kind {
    NoCommand,       // nothing given
    UnknownCommand,  // argument: the word
    UnknownOption,   // argument: the option (also one the command does not take)
    MissingValue,    // argument: the option
    BadValue,        // argument: the option, value: what was given
    Operands,        // argument: the command; too few or too many operands
  };
  Kind kind = NoCommand;
  std::string argument;
  std::string value;
};

// Parses the arguments after the program name. Options may come before,
// between and after the operands, as "--opt value" or "--opt=value"; "--"
// ends the options. "-h" or "--help" anywhere asks for the help (of the
// command given first, if any), "--version" for the version; "help
// [COMMAND]" is the help as a command; "-f" is mount's short form of
// "--foreground".
std::variant<Options, UsageError> ParseArgs(std::span<const std::string> args);

// The synopsis printed with a usage error (clihelp.cpp).
const char* UsageText();

}  // namespace kvt::cli
