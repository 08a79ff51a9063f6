// kvtimg: the command-line front end over the create, restore and clone runs.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cliapp.h"
#include "platform/linux/linuxlocale.h"
#include "platform/linux/linuxstorage.h"
#include "platform/linux/settings_store.h"
#include "platform/linux/volumes_linux.h"
#include "strings/catalogue.h"
#include "strings/kvtstrings.h"
#include "strings/languagesetting.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

// Ctrl-C asks the run to stop at its next block; a second Ctrl-C ends the
// program at once (the handler resets itself).
void OnInterrupt(int /*signal*/) { stopRequested = 1; }

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a question waiting for input returns at once.
  action.sa_flags = SA_RESETHAND;
  if (sigaction(SIGINT, &action, nullptr) != 0) std::perror("kvtimg: sigaction");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  InstallInterruptHandler();

  kvt::linuxp::LinuxStorage storage;
  kvt::linuxp::LinuxLocale locale;
  kvt::linuxp::LinuxVolumes volumes;
  kvt::LinuxSettingsStore settings(kvt::SettingsPathFromEnvironment());

  kvt::LanguageDispatcher languages;
  kvt::ReadLanguageSetting(settings, languages);
  kvt::Result<kvt::MessageCatalogue> catalogue = kvt::MessageCatalogue::LoadBuiltIn();
  if (!catalogue) {
    std::fprintf(stderr, "kvtimg: %s\n", catalogue.error().Message().c_str());
    return kvt::cli::ExitFailed;
  }
  kvt::KVTStrings strings;
  kvt::UpdateStrings(strings, *catalogue, languages);

  kvt::cli::HostStreams streams{stdin, stdout, stderr, isatty(STDIN_FILENO) == 1,
                                isatty(STDERR_FILENO) == 1};
  kvt::cli::CliEnvironment env{storage,   locale,  volumes, *catalogue,
                               languages, strings, streams, stopRequested};
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kvt::cli::RunCli(args, env);
}
