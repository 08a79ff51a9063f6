// What kvtimg prints for --help, "help COMMAND" and --version.
#pragma once

#include <string>
#include <string_view>

namespace kvt::cli {

// "kvtimg 1.1" and a line break.
std::string VersionText();

// The overview: synopsis, one line per command and per option, the
// operands, the exit statuses.
std::string HelpText();

// One command's help: its synopsis, what it does, its options and the exit
// statuses. `command` is a name the parser accepted ("help" included).
std::string CommandHelpText(std::string_view command);

}  // namespace kvt::cli
