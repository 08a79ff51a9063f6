// kvtimg's help and version: what the built program prints and exits with,
// and that the help names exactly the options each command takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/cliargs.h"
#include "cli/clihelp.h"
#include "tempdir.h"

namespace kvt::cli {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliHelp, InvocationsPrintTheirTextAndExitStatus) {
  struct Case {
    const char* args;
    int status;
    bool onStdout;     // where `line` must appear; the other stream stays empty
    const char* line;  // a key line of the text
  };
  const Case cases[] = {
      {"--help", 0, true, "  4  done, but not every sector could be read"},
      {"help", 0, true, "  --valid-partitions    create: of a whole drive, read only up"},
      {"help create", 0, true, "usage: kvtimg create [--level low|medium|high|none|raw]"},
      {"restore --help", 0, true, "usage: kvtimg restore [--verify] [--yes] IMAGE TARGET"},
      {"help info", 0, true, "  --verify              inflate every block"},
      {"help help", 0, true, "usage: kvtimg help [COMMAND]"},
      {"--version", 0, true, "kvtimg 1.1\n"},
      {"help backup", 2, false, "kvtimg: Unknown command: backup\nusage: kvtimg list\n"},
      {"help create restore", 2, false, "kvtimg: Wrong number of arguments for help."},
      {"create --bogus a b", 2, false, "kvtimg: Invalid option: --bogus"},
      {"", 2, false, "kvtimg: No command given."},
  };
  test::TempDir temp("kvtimg-help");
  ASSERT_TRUE(temp.ok());
  for (const Case& c : cases) {
    const std::string command = "LC_ALL=C KVT_SETTINGS='" + temp.Path("settings.reg") +
                                "' '" KVTIMG_PATH "' " + c.args + " >'" + temp.Path("out") +
                                "' 2>'" + temp.Path("err") + "' </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    const std::string out = ReadFile(temp.Path("out"));
    const std::string err = ReadFile(temp.Path("err"));
    const std::string& text = c.onStdout ? out : err;
    EXPECT_NE(text.find(c.line), std::string::npos) << c.args << ":\n" << text;
    EXPECT_TRUE((c.onStdout ? err : out).empty()) << c.args;
  }
  // --version prints that one line and nothing else.
  ASSERT_EQ(std::system(("'" KVTIMG_PATH "' --version >'" + temp.Path("out") + "'").c_str()), 0);
  EXPECT_EQ(ReadFile(temp.Path("out")), "kvtimg 1.1\n");
}

// The help of each command lists an option exactly when the parser takes
// it, so the two cannot drift apart; and every help line fits a terminal.
TEST(CliHelp, NamesExactlyTheOptionsEachCommandTakes) {
  const std::array<const char*, 5> commands = {"create", "restore", "clone", "info", "list"};
  const std::array<const char*, 7> options = {"--level=low", "--virtual", "--valid-partitions",
                                              "--retries=2", "--log",     "--verify",
                                              "--yes"};
  for (const char* command : commands) {
    const std::string help = CommandHelpText(command);
    for (const std::string option : options) {
      const std::vector<std::string> args = {command, option};
      const auto parsed = ParseArgs(args);
      const auto* error = std::get_if<UsageError>(&parsed);
      const bool taken = error == nullptr || error->kind != UsageError::UnknownOption;
      const std::string name = option.substr(0, option.find('='));
      EXPECT_EQ(help.find("  " + name) != std::string::npos, taken) << command << " " << name;
    }
  }
  for (const std::string& text : {HelpText(), CommandHelpText("create")}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
  }
}

}  // namespace
}  // namespace kvt::cli
