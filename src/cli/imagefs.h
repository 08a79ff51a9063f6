// The read-only FUSE file system of kvtimg mount: the image's stored
// sectors as "disk", one file per partition of a whole-drive image, and the
// image's facts as "info.txt".
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "imaging/imagerandomaccess.h"
#include "platform/result.h"

namespace kvt::cli {

// One file of the mount: a range of the image's stored bytes, or a text.
struct MountFile {
  std::string Name;
  int64_t FirstByte = 0;  // image files: where the range begins
  int64_t Bytes = 0;      // the file's size
  bool IsText = false;
  std::string Text;  // text files: the content
};

// "disk", then "part1", "part2", ... for a whole-drive image, then
// "info.txt" holding infoText.
std::vector<MountFile> MountFiles(const ImageRandomAccess& image, const std::string& infoText);

// Reads the file's bytes [offset, offset + out.size()) and returns how many
// (fewer at its end). Fails when a block of the image it touches is damaged.
Result<int64_t> ReadMountFile(const MountFile& file, ImageRandomAccess& image, int64_t offset,
                              std::span<uint8_t> out);

struct ImageFsOptions {
  std::string MountPoint;
  bool Foreground = false;
  // Printed once mounted, before going into the background.
  std::string MountedText;
  // Printed, with a failed read's fault in place of %s, to stderr in the
  // foreground and to the system log in any case.
  std::string ReadFailedText;
  std::FILE* err = stderr;
};

enum class ServeOutcome {
  Unmounted,   // served until unmounted or ended by a signal
  NotMounted,  // the mount itself failed (libfuse has said why on stderr)
  Failed,      // serving failed after the mount
};

// Mounts the files read-only at the mount point and serves them until the
// file system is unmounted or the program gets SIGINT, SIGTERM or SIGHUP;
// without Foreground it goes into the background first.
ServeOutcome ServeImage(ImageRandomAccess& image, std::vector<MountFile> files,
                        const ImageFsOptions& options);

}  // namespace kvt::cli
