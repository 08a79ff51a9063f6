/*
 * Runs the built kvtimg as a child process and builds and checks the sample disks the end-to-end
 * tests use. Scratch::Start spawns kvtimg inside the scratch directory with stdin from /dev/null,
 * stdout and stderr sent to kvtimg.out and kvtimg.err there, and a filtered environment; Finish
 * waits for it and reads those two files back. Each Start truncates the same two files, so one
 * Scratch holds the output of one run at a time. MakeSampleTree writes the reference files,
 * FillSampleDisk puts them onto fresh ext4 and FAT file systems, and CheckExt4 and CheckFat later
 * compare a file system with the same trees.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// The parent's environment, which ChildEnvironment copies from.
extern char** environ;

namespace kvt::test {
namespace {

// The environment kvtimg runs with: ours without locale and settings
// variables, plus the C locale and a settings file in dir.
std::vector<std::string> ChildEnvironment(const std::string& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The "LANG" prefix also drops LANGUAGE, so no inherited variable can override the C locale
    // set below.
    if (entry.starts_with("LC_") || entry.starts_with("LANG") ||
        entry.starts_with("KVT_SETTINGS=")) {
      continue;
    }
    env.push_back(entry);
  }
  // The tests match English texts such as "Operation stopped at sector:", which the C locale
  // gives.
  env.push_back("LC_ALL=C");
  env.push_back("KVT_SETTINGS=" + dir + "/settings.reg");
  return env;
}

// The pointers point into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged; the trailing nullptr ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// An open or write failure both show up as a false stream state.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Only the low byte of each 32-bit value is kept.
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string RepeatedText(size_t size) {
  std::string text;
  // Lines are appended until the text reaches `size`, then it is cut, so the last line may be
  // partial.
  for (int line = 0; text.size() < size; ++line) {
    text += "line " + std::to_string(line) + " of a file that compresses well\n";
  }
  text.resize(size);
  return text;
}

// One tree of sample files under root; seed varies the random content.
bool WriteTree(const std::string& root, unsigned seed) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/sub/deeper", ec);
  if (ec) return false;
  // The sizes include an empty file, 4097 bytes (eight sectors plus one byte) and 65536 + 512; the
  // chain stops at the first failed write.
  return WriteFile(root + "/random.bin", RandomBytes(3 << 20, seed)) &&
         WriteFile(root + "/text.txt", RepeatedText(600 << 10)) &&
         WriteFile(root + "/odd.bin", RandomBytes(4097, seed + 1)) &&
         WriteFile(root + "/empty", "") &&
         WriteFile(root + "/sub/block.bin", RandomBytes(65536 + 512, seed + 2)) &&
         WriteFile(root + "/sub/deeper/small.txt", "a small file\n") &&
         WriteFile(root + "/sub/deeper/zeros.bin", std::string(200000, '\0'));
}

}  // namespace

bool RequireTools(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    // The first missing tool ends the loop, so later tools are not checked.
    if (RunCommand("command -v " + ShellQuote(tool)) != 0) return Unavailable(tool + " is missing");
  }
  return true;
}

pid_t Scratch::Start(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {KVTIMG_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment(dir());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With no terminal on stdin, kvtimg gets no answer to its questions.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = Path("kvtimg.out");
  const std::string err = Path("kvtimg.err");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child's working directory is the scratch directory, which is where the clone test looks
  // for the log file.
  posix_spawn_file_actions_addchdir_np(&actions, dir().c_str());
  std::vector<char*> argp = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  // The path in argp[0] is used as given, with no PATH search; any spawn error becomes -1.
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

KvtimgRun Scratch::Finish(pid_t pid) {
  KvtimgRun run;
  if (pid < 0) {
    run.err = "kvtimg could not be started";
    return run;
  }
  int status = 0;
  // Waits again only when a signal interrupted the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A run killed by a signal yields -1, so the exit status 3 the stop test expects means kvtimg
  // handled SIGINT and exited by itself.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadBytes(Path("kvtimg.out"));
  run.err = ReadBytes(Path("kvtimg.err"));
  return run;
}

KvtimgRun Scratch::Kvtimg(const std::vector<std::string>& args) { return Finish(Start(args)); }

std::string ReadBytes(const std::string& path, int64_t offset, int64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  if (size < 0) {
    struct stat st;
    // A negative size means the rest from `offset`: a 1000-byte file read from offset 600 gives
    // 400 bytes; a failed fstat reads nothing.
    size = ::fstat(fd, &st) == 0 ? st.st_size - offset : 0;
  }
  // An offset past the end makes the size negative, clamped here to 0.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // A zero read is the end of the file; the string is then cut to what was read.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

bool WriteBytes(const std::string& path, int64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok =
      ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

bool MakeFilledFile(const std::string& path, int64_t size, char fill) {
  return WriteFile(path, std::string(static_cast<size_t>(size), fill));
}

void FlushDeviceCache(const std::string& device) {
  // The command's exit status is ignored.
  RunCommand("blockdev --flushbufs " + ShellQuote(device));
}

int64_t FirstDifference(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  // "abc" against "abd" gives 2, "ab" against "abc" gives 2, equal strings give -1.
  return a.size() == b.size() ? -1 : static_cast<int64_t>(common);
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Lines split on '\n' only; a trailing '\r' stays in the line.
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

void ExpectImageRestoresLeadingPart(Scratch& scratch, const std::string& image, int64_t sectors,
                                    const std::string& data) {
  const KvtimgRun info = scratch.Kvtimg({"info", "--verify", image});
  ASSERT_EQ(info.status, 0) << info.Text();
  EXPECT_EQ(NumberAfter(info.out, "StoredSectors: "), sectors) << info.out;

  auto target = RequireLoopDisk(static_cast<int64_t>(data.size()), "");
  if (!target) return;
  const KvtimgRun restore = scratch.Kvtimg({"restore", "--yes", image, target->device()});
  ASSERT_EQ(restore.status, 0) << restore.Text();
  const std::string restored = ReadBytes(target->file());
  ASSERT_EQ(restored.size(), data.size());
  // 512 is the sector size: 8192 sectors hold the first 4 MiB.
  const size_t held = static_cast<size_t>(sectors * 512);
  EXPECT_EQ(FirstDifference(restored.substr(0, held), data.substr(0, held)), -1);
  // Everything past the held sectors must be zero, so the fresh target disk must start zeroed.
  EXPECT_EQ(restored.substr(held), std::string(data.size() - held, '\0'))
      << "the restore wrote past the sectors the image holds";
}

int64_t ProcessIo(pid_t pid, const std::string& counter) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  int64_t value = 0;
  // Reads the file as key and number pairs such as "rchar: 123"; once the process has exited the
  // file cannot be opened and the result is -1.
  while (io >> key >> value) {
    if (key == counter + ":") return value;
  }
  return -1;
}

int64_t NumberAfter(const std::string& text, const std::string& prefix) {
  const auto lines = LinesStartingWith(text, prefix);
  // stoll skips the space after a prefix such as "Operation stopped at sector:", and it throws
  // when no digits follow.
  return lines.size() == 1 ? std::stoll(lines[0].substr(prefix.size())) : -1;
}

std::string SampleLayout() {
  // With the sample constants this gives start=2048 size=81920 type 83, then start=83968
  // size=40960 type e.
  return "label: dos\nstart=" + std::to_string(kSampleExtStart) +
         ", size=" + std::to_string(kSampleExtSectors) +
         ", type=83\nstart=" + std::to_string(kSampleFatStart) +
         ", size=" + std::to_string(kSampleFatSectors) + ", type=e\n";
}

bool MakeSampleTree(const std::string& dir, SampleTree* tree, std::string* why) {
  tree->ext4 = dir + "/tree-ext4";
  tree->fat = dir + "/tree-fat";
  // The seeds 11 and 23 give the two trees different random files.
  if (WriteTree(tree->ext4, 11) && WriteTree(tree->fat, 23)) return true;
  *why = "cannot write the sample files under " + dir;
  return false;
}

bool FillSampleDisk(LoopDisk& disk, const SampleTree& tree, std::string* why) {
  // No lazy initialisation: a kernel thread would otherwise keep writing
  // the inode tables after mounting.
  if (!disk.MakeFilesystem(1, "ext4", why, "-E lazy_itable_init=0,lazy_journal_init=0") ||
      !disk.MakeFilesystem(2, "vfat", why, "-F 16")) {
    return false;
  }
  const std::string mounted = disk.Mount(1, why);
  if (mounted.empty()) return false;
  // "/." copies the tree's contents, hidden entries included; the link to random.bin is what
  // CheckExt4 leaves out of the diff and compares with cmp instead.
  if (!RunChecked("cp -a " + ShellQuote(tree.ext4) + "/. " + ShellQuote(mounted) + "/", why) ||
      !RunChecked("ln -s random.bin " + ShellQuote(mounted + "/link"), why) ||
      !disk.Unmount(1, why)) {
    return false;
  }
  // mcopy writes into the FAT partition directly, without mounting it; the shell expands the glob,
  // which leaves out hidden files.
  if (!RunChecked("MTOOLS_SKIP_CHECK=1 mcopy -s -i " + ShellQuote(disk.Partition(2)) + " " +
                      ShellQuote(tree.fat) + "/* ::",
                  why)) {
    return false;
  }
  // The partitions were written through their own nodes: the whole-disk
  // node must not answer from pages it cached before.
  FlushDeviceCache(disk.Partition(1));
  FlushDeviceCache(disk.Partition(2));
  FlushDeviceCache(disk.device());
  return true;
}

std::string CheckExt4(const std::string& node, const std::string& reference,
                      const std::string& mountDir) {
  FlushDeviceCache(node);
  std::string output;
  // -f forces a full check even of a clean file system, -n opens it read-only and answers no to
  // every repair.
  if (RunCommand("e2fsck -fn " + ShellQuote(node), &output) != 0) return "e2fsck -fn: " + output;
  std::error_code ec;
  std::filesystem::create_directories(mountDir, ec);
  if (RunCommand("mount -o ro " + ShellQuote(node) + " " + ShellQuote(mountDir), &output) != 0) {
    return "mount: " + output;
  }
  std::string problems;
  // The sample disk adds a symbolic link beside the reference files; mkfs
  // adds lost+found.
  if (RunCommand(
          "diff -r -x link -x lost+found " + ShellQuote(reference) + " " + ShellQuote(mountDir),
          &output) != 0) {
    // Problems are collected rather than returned, so the umount below still runs.
    problems += "files differ: " + output;
  }
  if (RunCommand(
          "cmp " + ShellQuote(reference + "/random.bin") + " " + ShellQuote(mountDir + "/link"),
          &output) != 0) {
    problems += "link: " + output;
  }
  if (RunCommand("umount " + ShellQuote(mountDir), &output) != 0) problems += "umount: " + output;
  return problems;
}

std::string CheckFat(const std::string& node, const std::string& reference,
                     const std::string& outDir) {
  FlushDeviceCache(node);
  std::string output;
  // -n checks without writing any repair.
  if (RunCommand("fsck.vfat -n " + ShellQuote(node), &output) != 0)
    return "fsck.vfat -n: " + output;
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  // -s copies folders recursively and -n overwrites files in outDir without asking.
  if (RunCommand(
          "MTOOLS_SKIP_CHECK=1 mcopy -s -n -i " + ShellQuote(node) + " ::* " + ShellQuote(outDir),
          &output) != 0) {
    return "mcopy: " + output;
  }
  // No exclusions here: nothing adds a link or lost+found to the FAT file system.
  if (RunCommand("diff -r " + ShellQuote(reference) + " " + ShellQuote(outDir), &output) != 0) {
    return "files differ: " + output;
  }
  return {};
}

}  // namespace kvt::test
