/*
 * Wraps libblkid for one open descriptor. ReadPartitionTable first confirms that the first sector
 * reads, then probes with superblock detection off and partition detection on, and converts each
 * entry. For a GPT basic-data entry it calls ProbeFilesystem on that entry's byte range to record
 * the FAT variant. ProbeFilesystem probes the other way round, superblocks only, and copies the
 * looked-up values into FsInfo. Each probe is owned by a unique_ptr that frees it on every return
 * path.
 */
#include "platform/linux/blkidprobe.h"

#include <blkid/blkid.h>
#include <unistd.h>

#include <cerrno>

#include <memory>

#include "platform/linux/gpttypes.h"

namespace kvt::linuxp {
namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* p) const { blkid_free_probe(p); }
};
using Probe = std::unique_ptr<blkid_struct_probe, ProbeDeleter>;

Probe NewProbe(int fd, int64_t offset, int64_t size) {
  Probe pr(blkid_new_probe());
  if (!pr) return nullptr;
  if (blkid_probe_set_device(pr.get(), fd, offset, size) != 0) return nullptr;
  return pr;
}

std::string Value(blkid_probe pr, const char* name) {
  const char* data = nullptr;
  // An absent value yields an empty string. That is how ProbeFilesystem detects a missing TYPE.
  if (blkid_probe_lookup_value(pr, name, &data, nullptr) != 0 || data == nullptr) return {};
  return data;
}

std::string Text(const char* s) { return s != nullptr ? s : ""; }

bool FirstSectorReadable(int fd) {
  char sector[512];
  ssize_t n;
  do {
    // Retried only on EINTR. Any non-negative count counts as readable, even 0 for an empty file;
    // only a read error fails.
    n = pread(fd, sector, sizeof sector, 0);
  } while (n < 0 && errno == EINTR);
  return n >= 0;
}

RawPartition ReadEntry(int fd, blkid_partition par, bool gpt) {
  RawPartition raw;
  raw.start = blkid_partition_get_start(par);
  raw.size = blkid_partition_get_size(par);
  raw.partno = blkid_partition_get_partno(par);
  raw.gpt = gpt;
  raw.extended = blkid_partition_is_extended(par) != 0;
  raw.flags = blkid_partition_get_flags(par);
  if (!gpt) {
    raw.mbrType = blkid_partition_get_type(par);
    return raw;
  }
  raw.gptType = Text(blkid_partition_get_type_string(par));
  if (IsMicrosoftBasicData(raw.gptType)) {
    // Start and size are in 512-byte sectors. An entry at sector 2048 with 4096 sectors probes
    // 1048576 bytes in, over 2097152 bytes.
    std::optional<FsInfo> fs = ProbeFilesystem(fd, raw.start * 512, raw.size * 512);
    if (fs && fs->type == "vfat") raw.fsVersion = fs->version;
  }
  return raw;
}

}  // namespace

std::optional<PartitionTable> ReadPartitionTable(int fd) {
  if (!FirstSectorReadable(fd)) return std::nullopt;
  Probe pr = NewProbe(fd, 0, 0);
  if (!pr) return std::nullopt;
  blkid_probe_enable_superblocks(pr.get(), 0);
  blkid_probe_enable_partitions(pr.get(), 1);
  PartitionTable table;
  blkid_partlist list = blkid_probe_get_partitions(pr.get());
  // No partition list or no root table gives a table with an empty type, meaning the medium has no
  // table.
  if (list == nullptr) return table;
  blkid_parttable root = blkid_partlist_get_table(list);
  if (root == nullptr) return table;
  table.type = Text(blkid_parttable_get_type(root));
  table.signature = ParseDiskSignature(table.type, Text(blkid_parttable_get_id(root)));
  int count = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < count; ++i) {
    blkid_partition par = blkid_partlist_get_partition(list, i);
    // One unreadable entry abandons the whole table instead of returning a partial one.
    if (par == nullptr) return std::nullopt;
    blkid_parttable tab = blkid_partition_get_table(par);
    bool gpt = tab != nullptr && Text(blkid_parttable_get_type(tab)) == "gpt";
    table.partitions.push_back(ReadEntry(fd, par, gpt));
  }
  return table;
}

std::optional<FsInfo> ProbeFilesystem(int fd, int64_t offset, int64_t size) {
  Probe pr = NewProbe(fd, offset, size);
  if (!pr) return std::nullopt;
  blkid_probe_enable_partitions(pr.get(), 0);
  blkid_probe_enable_superblocks(pr.get(), 1);
  blkid_probe_set_superblocks_flags(
      pr.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_USAGE | BLKID_SUBLKS_LABEL);
  // Any non-zero result gives nothing: no signature found, ambiguous signatures, or an error.
  if (blkid_do_safeprobe(pr.get()) != 0) return std::nullopt;
  FsInfo info;
  info.type = Value(pr.get(), "TYPE");
  info.version = Value(pr.get(), "VERSION");
  info.usage = Value(pr.get(), "USAGE");
  info.label = Value(pr.get(), "LABEL");
  if (info.type.empty()) return std::nullopt;
  return info;
}

}  // namespace kvt::linuxp
