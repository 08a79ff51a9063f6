/*
 * Serves an image through libfuse as a flat, read-only directory. MountFiles builds the file list:
 * whole disk, each partition and an info text. ServeImage puts that list and the image in an
 * FsState whose address libfuse hands back to every callback through the context's private_data,
 * and the callbacks look files up by name in it. ReadMountFile turns a read at a file offset into
 * a read at the image's byte position or a copy from the text. ServeImage mounts, opens the system
 * log, serves until the loop ends, then unmounts and destroys the session.
 */
#include "cli/imagefs.h"

#define FUSE_USE_VERSION 31

#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <utility>

#include "imaging/imageparts.h"
#include "strings/formattext.h"

namespace kvt::cli {

std::vector<MountFile> MountFiles(const ImageRandomAccess& image, const std::string& infoText) {
  std::vector<MountFile> files;
  // disk spans the whole stored image from byte 0; each part file is the byte range its partition
  // entry gives.
  files.push_back({"disk", 0, image.Size(), false, {}});
  for (const ImagePart& part : ImageParts(image.Header())) {
    files.push_back({"part" + std::to_string(part.Number), part.FirstByte, part.Bytes, false, {}});
  }
  files.push_back({"info.txt", 0, static_cast<int64_t>(infoText.size()), true, infoText});
  return files;
}

Result<int64_t> ReadMountFile(const MountFile& file, ImageRandomAccess& image, int64_t offset,
                              std::span<uint8_t> out) {
  // An offset at or past the end reads nothing, which FUSE takes as end of file.
  if (offset < 0 || offset >= file.Bytes) return int64_t{0};
  // The count is clipped at the file's end: with Bytes 1000, offset 900 and a 4096-byte buffer, n
  // is 100.
  const int64_t n = std::min(static_cast<int64_t>(out.size()), file.Bytes - offset);
  if (file.IsText) {
    std::memcpy(out.data(), file.Text.data() + offset, static_cast<size_t>(n));
    return n;
  }
  // Image files read at the range start plus the offset, into only the first n bytes of out.
  return image.ReadAt(file.FirstByte + offset, out.first(static_cast<size_t>(n)));
}

namespace {

struct FsState {
  ImageRandomAccess* image = nullptr;
  std::vector<MountFile> files;
  ImageFsOptions options;
  struct timespec time {};  // the image file's modification time, for every node
};

FsState& State() { return *static_cast<FsState*>(fuse_get_context()->private_data); }

const MountFile* Find(const char* path) {
  if (path[0] != '/') return nullptr;
  for (const MountFile& file : State().files) {
    // The name is compared without the leading slash, so a deeper path such as "/a/b" matches
    // nothing.
    if (file.Name == path + 1) return &file;
  }
  return nullptr;
}

void* Init(struct fuse_conn_info* /*conn*/, struct fuse_config* config) {
  // Nothing ever changes, so the kernel may keep pages and attributes.
  config->kernel_cache = 1;
  config->entry_timeout = 3600;
  config->attr_timeout = 3600;
  // Returning the state keeps it as private_data for every later callback.
  return fuse_get_context()->private_data;
}

int GetAttr(const char* path, struct stat* st, struct fuse_file_info* /*fi*/) {
  std::memset(st, 0, sizeof *st);
  const FsState& state = State();
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_atim = st->st_mtim = st->st_ctim = state.time;
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  const MountFile* file = Find(path);
  if (file == nullptr) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = file->Bytes;
  // Counted in 512-byte units, rounded up: 1000 bytes give 2.
  st->st_blocks = (file->Bytes + 511) / 512;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            struct fuse_file_info* /*fi*/, enum fuse_readdir_flags /*flags*/) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  const auto none = static_cast<enum fuse_fill_dir_flags>(0);
  fill(buffer, ".", nullptr, 0, none);
  fill(buffer, "..", nullptr, 0, none);
  // The offset is ignored and 0 passed to fill, so the whole listing is handed over in one call.
  for (const MountFile& file : State().files) fill(buffer, file.Name.c_str(), nullptr, 0, none);
  return 0;
}

int Open(const char* path, struct fuse_file_info* fi) {
  if (Find(path) == nullptr) return -ENOENT;
  // Any write access is refused with EROFS; keep_cache lets the kernel keep pages across opens,
  // since the content never changes.
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  fi->keep_cache = 1;
  return 0;
}

void ReportReadFailure(const FsState& state, const Error& error) {
  const std::string text = FormatText(state.options.ReadFailedText, error.Message());
  syslog(LOG_ERR, "%s", text.c_str());
  if (state.options.Foreground) {
    std::fprintf(state.options.err, "%s\n", text.c_str());
    std::fflush(state.options.err);
  }
}

int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* /*fi*/) {
  const MountFile* file = Find(path);
  if (file == nullptr) return -ENOENT;
  FsState& state = State();
  Result<int64_t> n = ReadMountFile(*file, *state.image, offset,
                                    std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), size));
  if (!n) {
    ReportReadFailure(state, n.error());
    return -EIO;
  }
  return static_cast<int>(*n);
}

struct fuse_operations Operations() {
  struct fuse_operations ops {};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  return ops;
}

// The image file's modification time; the epoch when it cannot be read.
struct timespec ImageTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return st.st_mtim;
}

// Serves the mounted file system until it is unmounted or a signal ends it.
bool Loop(struct fuse* fs, const ImageFsOptions& options) {
  struct fuse_session* session = fuse_get_session(fs);
  // libfuse installs its handlers only over the default action; Ctrl-C
  // then ends the loop, which unmounts.
  std::signal(SIGINT, SIG_DFL);
  if (fuse_set_signal_handlers(session) != 0) return false;
  std::fprintf(options.err, "%s\n", options.MountedText.c_str());
  // Nothing buffered may be written twice by the background child.
  std::fflush(nullptr);
  bool ok = fuse_daemonize(options.Foreground ? 1 : 0) == 0;
  if (ok) ok = fuse_loop(fs) >= 0;
  fuse_remove_signal_handlers(session);
  return ok;
}

}  // namespace

ServeOutcome ServeImage(ImageRandomAccess& image, std::vector<MountFile> files,
                        const ImageFsOptions& options) {
  // state lives on this frame for the whole serve because libfuse keeps its address; the options
  // are copied into it.
  FsState state{&image, std::move(files), options, ImageTime(image.Path())};
  const struct fuse_operations ops = Operations();
  struct fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  // An argv for libfuse: the program name, then the mount options, read-only with
  // default_permissions and the names shown in the mount table.
  for (const char* arg : {"kvtimg", "-o", "ro,default_permissions,fsname=kvtimg,subtype=kvtimg"}) {
    if (fuse_opt_add_arg(&args, arg) != 0) {
      fuse_opt_free_args(&args);
      return ServeOutcome::NotMounted;
    }
  }
  struct fuse* fs = fuse_new(&args, &ops, sizeof ops, &state);
  fuse_opt_free_args(&args);
  if (fs == nullptr) return ServeOutcome::NotMounted;
  if (fuse_mount(fs, options.MountPoint.c_str()) != 0) {
    fuse_destroy(fs);
    return ServeOutcome::NotMounted;
  }
  // The log is opened before serving so read failures reported by the callbacks carry the program
  // name and pid.
  openlog("kvtimg", LOG_PID, LOG_USER);
  const bool served = Loop(fs, options);
  // Unmount and destroy run whether or not serving succeeded.
  fuse_unmount(fs);
  fuse_destroy(fs);
  closelog();
  return served ? ServeOutcome::Unmounted : ServeOutcome::Failed;
}

}  // namespace kvt::cli
