/*
 * Runs kvtimg mount. CheckMountable opens the image with ImageReader to refuse raw images and
 * those without an index table, then ImageRandomAccess::Open reopens it for random access. The
 * mount's files are built from it plus the text kvtimg info would print, and ServeImage serves
 * them; its outcome maps to the exit status.
 */
#include "cli/mountcommand.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/cliinfo.h"
#include "cli/imagefs.h"
#include "imaging/imagerandomaccess.h"
#include "imaging/imagereader.h"
#include "strings/formattext.h"

namespace kvt::cli {

namespace {

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "%s\n", text.c_str()); }

// The text kvtimg info prints for the image.
std::string InfoText(IStorage& storage, const CliTexts& texts, const std::string& path) {
  char* buffer = nullptr;
  size_t size = 0;
  // open_memstream collects RunInfo's output in a growing buffer; if it cannot be opened, info.txt
  // is empty.
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) return {};
  std::FILE* discard = std::fopen("/dev/null", "w");
  (void)RunInfo(storage, texts, path, false, out, discard != nullptr ? discard : out);
  if (discard != nullptr) std::fclose(discard);
  std::fclose(out);
  // buffer and size are read only after fclose, which sets them to the final content and length.
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Why the image cannot be mounted, told to the user; true when it can.
bool CheckMountable(IStorage& storage, const CliTexts& texts, const std::string& path,
                    std::FILE* err) {
  Result<ImageReader> reader = ImageReader::Open(storage, path);
  if (!reader) {
    Say(err, FormatText(texts("strSCliCannotUse"), path, reader.error().Message()));
    return false;
  }
  if (reader->Raw()) {
    Say(err, FormatText(texts("strSCliMountRaw"), path));
    return false;
  }
  const TKVTHeader& h = reader->Header();
  // Both index fields zero means the header records no index table.
  if (h.IndexOffset == 0 && h.IndexSize == 0) {
    Say(err, FormatText(texts("strSCliMountNoIndex"), path));
    return false;
  }
  return true;
}

}  // namespace

int RunMountCommand(const Options& options, CliEnvironment& env, const CliTexts& texts) {
  const std::string& path = options.first;
  const std::string& dir = options.second;
  std::FILE* err = env.streams.err;
  if (!CheckMountable(env.storage, texts, path, err)) return ExitFailed;
  Result<std::unique_ptr<ImageRandomAccess>> image = ImageRandomAccess::Open(env.storage, path);
  if (!image) {
    Say(err, FormatText(texts("strSCliCannotUse"), path, image.error().Message()));
    return ExitFailed;
  }
  ImageFsOptions fs;
  fs.MountPoint = dir;
  fs.Foreground = options.foreground;
  fs.MountedText = FormatText(texts("strSCliMounted"), path, dir, dir);
  fs.ReadFailedText = texts("strSCliMountReadFailed");
  fs.err = err;
  std::vector<MountFile> files = MountFiles(**image, InfoText(env.storage, texts, path));
  switch (ServeImage(**image, std::move(files), fs)) {
    case ServeOutcome::Unmounted:
      return ExitDone;
    // Only a failed mount adds a line here; Failed exits 1 without one.
    case ServeOutcome::NotMounted:
      Say(err, FormatText(texts("strSCliMountFailed"), path, dir));
      break;
    case ServeOutcome::Failed:
      break;
  }
  return ExitFailed;
}

}  // namespace kvt::cli
