/*
 * Keeps settings keys in one .reg-format file. Every query and every change loads and parses the
 * whole file, edits the parsed document, and saves it by writing a temporary file beside the
 * target, renaming it over the target and syncing the folder. A missing file reads as an empty
 * document. Each LinuxSettingsKey holds a reference to its store, so the store must outlive every
 * key it hands out.
 */
#include "platform/linux/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kvt {

namespace {

// A settings file is a few lines; anything bigger is not ours.
constexpr int64_t kMaxSettingsFile = 1 << 20;

// The default argument reads errno at the call, before strerror or anything else can change it.
Error SysFailure(const std::string& what, const std::string& path, int code = errno) {
  return Error{what, path, -1, SysError{code, std::strerror(code)}};
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // Examples: "a" gives ".", "/a" gives "/", and "x/y/z" gives "x/y".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a rename must replace: a symbolic link's target, so the link stays.
std::string ResolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails for a file that does not exist yet, and the path is then used as given.
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

Result<std::string> ReadWhole(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return SysFailure("cannot read settings", path);
  if (!S_ISREG(st.st_mode)) return SysFailure("settings path is not a file", path, EINVAL);
  if (st.st_size > kMaxSettingsFile) return SysFailure("settings file too large", path, EFBIG);
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SysFailure("cannot read settings", path);
    if (n == 0) return text;
    text.append(chunk, static_cast<size_t>(n));
    // The size is checked again while reading because the file can grow after fstat.
    if (static_cast<int64_t>(text.size()) > kMaxSettingsFile) {
      return SysFailure("settings file too large", path, EFBIG);
    }
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as an error with EIO, so the caller's errno still means
    // something.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

Status SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SysFailure("cannot write settings", folder);
  int rc = fsync(fd);
  // errno is saved before close can overwrite it.
  int code = errno;
  close(fd);
  if (rc != 0) return SysFailure("cannot write settings", folder, code);
  return {};
}

// Writes `text` into a new temporary file beside `target` and renames it
// over `target`. The temporary file is removed on every failure.
Status ReplaceFile(const std::string& target, const std::string& text) {
  std::string temp = target + ".XXXXXX";
  // The temporary file sits in the target's folder, so the rename stays within one file system and
  // replaces the target atomically.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return SysFailure("cannot write settings", target);
  struct stat old {};
  // An existing file keeps its permission bits, and a new one gets 0644.
  mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // The first failing step in the chain sets errno, and that value is kept for the error.
  int code = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  // The rename happens only after the data is written, synced and closed, so a failure leaves the
  // old file intact.
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return SysFailure("cannot write settings", target, code);
  }
  // Syncing the folder makes the rename itself durable.
  return SyncFolder(FolderOf(target));
}

class LinuxSettingsKey : public ISettingsKey {
 public:
  LinuxSettingsKey(const LinuxSettingsStore& store, std::string key)
      : store_(store), key_(std::move(key)) {}

  Result<SettingsValue> QueryValue(const std::string& name) override {
    Result<regfile::RegDocument> doc = store_.Load();
    if (!doc.ok()) return doc.error();
    const regfile::RegLine* line = regfile::FindValue(*doc, key_, name);
    if (!line) return SysFailure("settings value not found", key_ + "\\" + name, ENOENT);
    if (!line->value) return SysFailure("malformed settings value", key_ + "\\" + name, EINVAL);
    return *line->value;
  }

  Status SetDword(const std::string& name, uint32_t value) override {
    for (char c : name) {
      // Control characters, newline among them, are refused because they would break the value's
      // line.
      if (static_cast<unsigned char>(c) < 0x20) {
        return SysFailure("invalid settings value name", key_, EINVAL);
      }
    }
    Result<regfile::RegDocument> doc = store_.Load();
    if (!doc.ok()) return doc.error();
    regfile::SetDwordValue(*doc, key_, name, value);
    return store_.Save(*doc);
  }

 private:
  const LinuxSettingsStore& store_;
  std::string key_;
};

bool ValidKeyPath(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    // Brackets and control characters would break the section header line.
    if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
  }
  return true;
}

}  // namespace

std::string SettingsPathFromEnvironment() {
  const char* env = std::getenv("KVT_SETTINGS");
  // An empty variable counts as unset.
  return env && *env ? std::string(env) : std::string(DefaultSettingsPath);
}

LinuxSettingsStore::LinuxSettingsStore(std::string path) : path_(std::move(path)) {}

Result<regfile::RegDocument> LinuxSettingsStore::Load() const {
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is an empty document. OpenKey then reports the key as not found, while
  // CreateKey adds it.
  if (fd < 0 && errno == ENOENT) return regfile::RegDocument{};
  if (fd < 0) return SysFailure("cannot open settings", path_);
  Result<std::string> text = ReadWhole(fd, path_);
  close(fd);
  if (!text.ok()) return text.error();
  return regfile::ParseRegText(*text);
}

Status LinuxSettingsStore::Save(const regfile::RegDocument& doc) const {
  const std::string target = ResolvedPath(path_);
  const std::string folder = FolderOf(target);
  // Only the last folder is created, so its parent must already exist.
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return SysFailure("cannot create settings folder", folder);
  }
  return ReplaceFile(target, regfile::RenderRegText(doc));
}

Status LinuxSettingsStore::CheckWritable() const {
  // Saving creates a temporary file in the folder, so the folder is what must be writable.
  const std::string folder = FolderOf(ResolvedPath(path_));
  if (access(folder.c_str(), W_OK) != 0) return SysFailure("cannot write settings", folder);
  return {};
}

Result<std::unique_ptr<ISettingsKey>> LinuxSettingsStore::OpenKey(const std::string& key,
                                                                  KeyAccess access) {
  if (!ValidKeyPath(key)) return SysFailure("invalid settings key", key, EINVAL);
  Result<regfile::RegDocument> doc = Load();
  if (!doc.ok()) return doc.error();
  if (!regfile::HasKey(*doc, key)) return SysFailure("settings key not found", key, ENOENT);
  // Only full access checks writability; any other access needs only that the key exists.
  if (access == KeyAccess::All) {
    if (Status writable = CheckWritable(); !writable.ok()) return writable.error();
  }
  return std::unique_ptr<ISettingsKey>(std::make_unique<LinuxSettingsKey>(*this, key));
}

Result<std::unique_ptr<ISettingsKey>> LinuxSettingsStore::CreateKey(const std::string& key) {
  if (!ValidKeyPath(key)) return SysFailure("invalid settings key", key, EINVAL);
  Result<regfile::RegDocument> doc = Load();
  if (!doc.ok()) return doc.error();
  // An existing key is not saved again but only checked for writability. A new key is written to
  // the file at once.
  if (regfile::HasKey(*doc, key)) {
    if (Status writable = CheckWritable(); !writable.ok()) return writable.error();
  } else {
    regfile::AddKey(*doc, key);
    if (Status saved = Save(*doc); !saved.ok()) return saved.error();
  }
  return std::unique_ptr<ISettingsKey>(std::make_unique<LinuxSettingsKey>(*this, key));
}

}  // namespace kvt
