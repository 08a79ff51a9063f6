/*
 * Parses kvtimg's arguments into Options or a UsageError in two passes. The first pass scans every
 * argument up to "--" for help or version, which win over anything else, even an unknown command;
 * "help" is then handled as a command of its own. The second pass walks the arguments after the
 * command word and sorts them into operands and options. It checks each option against the command
 * and its value, and at the end compares the operand count with the command's table entry.
 */
#include "cli/cliargs.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace kvt::cli {

namespace {

struct CommandName {
  std::string_view name;
  Command command;
  // The exact number of operands the command needs; ParseArgs refuses any other count.
  int operands;
};

constexpr std::array<CommandName, 6> kCommands = {{
    {"create", Command::Create, 2},
    {"restore", Command::Restore, 2},
    {"clone", Command::Clone, 2},
    {"info", Command::Info, 1},
    {"list", Command::List, 0},
    {"mount", Command::Mount, 2},
}};

// Whether `command` takes the option `name` (without its dashes).
bool Accepts(Command command, std::string_view name) {
  // --yes is taken by create, restore and clone only.
  if (name == "yes") {
    return command != Command::Info && command != Command::List && command != Command::Mount;
  }
  // --verify is taken by the three runs and by info.
  if (name == "verify") {
    return command == Command::Create || command == Command::Restore || command == Command::Clone ||
           command == Command::Info;
  }
  switch (command) {
    case Command::Create:
      return name == "level" || name == "virtual" || name == "valid-partitions" ||
             name == "retries" || name == "log";
    case Command::Clone:
      return name == "log";
    case Command::Mount:
      return name == "foreground";
    default:
      return false;
  }
}

// Only these two take a value, as the next argument or after '='; any other option given with '='
// is a BadValue.
bool TakesValue(std::string_view name) { return name == "level" || name == "retries"; }

std::optional<Level> ParseLevel(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, Level>, 5> kLevels = {{
      {"low", Level::Low},
      {"medium", Level::Medium},
      {"high", Level::High},
      {"none", Level::None},
      {"raw", Level::Raw},
  }};
  for (const auto& [name, level] : kLevels) {
    if (text == name) return level;
  }
  return std::nullopt;
}

std::optional<int> ParseRetries(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a decimal number from 1 to 10: "3" gives 3, while "3x", "0", "11", "+3"
  // and an empty text are refused.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 10) {
    return std::nullopt;
  }
  return value;
}

// Applies one option; an error when its value is bad.
std::optional<UsageError> Apply(Options& o, std::string_view name, const std::string& option,
                                const std::string& value) {
  // Only options already passed by Accepts reach here; flags set their field, and a repeated
  // option applies again, so the last value wins.
  if (name == "level") {
    auto level = ParseLevel(value);
    // The error carries the option without its value, plus the rejected value.
    if (!level) return UsageError{UsageError::BadValue, option, value};
    o.level = *level;
  } else if (name == "retries") {
    auto retries = ParseRetries(value);
    if (!retries) return UsageError{UsageError::BadValue, option, value};
    o.retries = *retries;
  } else if (name == "virtual") {
    o.virtualMode = true;
  } else if (name == "valid-partitions") {
    o.validPartitions = true;
  } else if (name == "log") {
    o.log = true;
  } else if (name == "verify") {
    o.verify = true;
  } else if (name == "yes") {
    o.yes = true;
  } else if (name == "foreground") {
    o.foreground = true;
  }
  return std::nullopt;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

const CommandName* FindCommand(std::string_view word) {
  for (const CommandName& c : kCommands) {
    if (word == c.name) return &c;
  }
  return nullptr;
}

// "help" and "help COMMAND".
std::variant<Options, UsageError> ParseHelpCommand(std::span<const std::string> args) {
  Options o;
  // More than one word after "help" is an operand error naming "help".
  if (args.size() > 2) return UsageError{UsageError::Operands, args[0], ""};
  if (args.size() == 2) {
    // "help help" is allowed and asks for the help command's own help.
    if (args[1] != "help" && FindCommand(args[1]) == nullptr) {
      return UsageError{UsageError::UnknownCommand, args[1], ""};
    }
    o.first = args[1];
  }
  return o;
}

// A named string, so the reference taken for "-f" in ParseArgs binds to an object that outlives
// the loop.
const std::string kForeground = "--foreground";

}  // namespace

std::variant<Options, UsageError> ParseArgs(std::span<const std::string> args) {
  Options o;
  if (args.empty()) return UsageError{UsageError::NoCommand, "", ""};
  const CommandName* command = FindCommand(args[0]);
  // This scan stops at "--", so a "--help" after it is an operand; before it, help is found even
  // after operands or bad options: "create x --bogus -h" gives create's help.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (IsHelp(arg)) {
      // o.command stays Help; first names the command only when the first word is known, so "frob
      // -h" gives the general help.
      if (command != nullptr) o.first = args[0];
      return o;  // Command::Help
    }
    if (arg == "--version") {
      o.command = Command::Version;
      return o;
    }
  }
  if (args[0] == "help") return ParseHelpCommand(args);
  if (command == nullptr) return UsageError{UsageError::UnknownCommand, args[0], ""};
  o.command = command->command;

  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // For mount only, "-f" before "--" is read as "--foreground"; with other commands it reaches
    // the single-dash refusal below.
    const bool shortForeground = !optionsEnded && o.command == Command::Mount && args[i] == "-f";
    const std::string& arg = shortForeground ? kForeground : args[i];
    // Operands are anything after "--" and any word not starting with '-'; a lone "-" is refused
    // unless the options have ended.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!optionsEnded && arg.size() == 1 && arg[0] == '-') {
        return UsageError{UsageError::UnknownOption, arg, ""};
      }
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Single-dash forms other than mount's "-f", such as "-v", are refused.
    if (arg.rfind("--", 0) != 0) return UsageError{UsageError::UnknownOption, arg, ""};
    const size_t equals = arg.find('=');
    // The name ends at the first '=', so "--level=high" splits into "--level" and "high"; errors
    // name the part before '='.
    const std::string option = arg.substr(0, equals);
    const std::string_view name = std::string_view(option).substr(2);
    // An option the command does not take is reported as unknown even when another command takes
    // it, e.g. "--level" with restore.
    if (!Accepts(o.command, name)) return UsageError{UsageError::UnknownOption, option, ""};
    std::string value;
    if (TakesValue(name)) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // Without '=', the next argument is the value whatever it looks like, so "--retries --yes"
        // tries "--yes" as the count and fails with BadValue.
        value = args[++i];
      } else {
        return UsageError{UsageError::MissingValue, option, ""};
      }
    } else if (equals != std::string::npos) {
      // A flag given a value, such as "--yes=1", is a BadValue.
      return UsageError{UsageError::BadValue, option, arg.substr(equals + 1)};
    }
    if (auto error = Apply(o, name, option, value)) return *error;
  }
  // Operands are counted only after every option is applied, so an option error is reported before
  // a wrong count.
  if (static_cast<int>(operands.size()) != command->operands) {
    return UsageError{UsageError::Operands, args[0], ""};
  }
  if (!operands.empty()) o.first = operands[0];
  if (operands.size() > 1) o.second = operands[1];
  return o;
}

}  // namespace kvt::cli
