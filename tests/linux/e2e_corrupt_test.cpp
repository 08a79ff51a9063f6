// Damaged images against kvtimg: a cut file, a huge block length, a
// flipped byte in a block's data or in the magic, a damaged index table.
// Restore refuses what the header and index table give away without
// touching the target, aborts on damage it meets later without writing past
// it, restores by the frames when only the index table is damaged, and
// `info --verify` names the offset.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "loopdisk.h"

namespace kvt::test {
namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kBlockBytes = 65536;
constexpr int64_t kDiskBytes = 8 << 20;  // 128 blocks
constexpr char kFill = '\xEE';

int64_t Le64(const std::string& bytes, size_t offset) {
  int64_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::string PutLe64(int64_t value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Where the parts of an intact image lie, read from its bytes.
struct ImageLayout {
  int64_t firstBlock = 0;
  std::vector<int64_t> blocks;  // offset of each block's length field
  int64_t indexOffset = 0;
};

ImageLayout Parse(const std::string& image) {
  ImageLayout layout;
  uint32_t starts = 0;
  std::memcpy(&starts, image.data() + 44, sizeof starts);
  layout.firstBlock = 65 + 8 * int64_t{starts};
  layout.indexOffset = Le64(image, 48);
  for (int64_t at = layout.firstBlock; at < layout.indexOffset; at += 8 + Le64(image, at)) {
    layout.blocks.push_back(at);
  }
  return layout;
}

struct Damage {
  const char* what;
  // Returns the damaged image made from the intact one.
  std::string (*make)(const std::string& image, const ImageLayout& layout);
  // Offset `info --verify` must name; -1: only that it names one.
  int64_t (*offset)(const ImageLayout& layout);
  // -1: the header and index table give it away, so the restore must refuse
  // before writing. Otherwise the block the damage is in: the restore may
  // refuse, or stop there having written the blocks before it.
  int64_t firstBadBlock;
  // Only the index table is damaged: the restore writes every block, going
  // by the frames, and warns once.
  bool restoredByFrames = false;
};

std::string Cut(const std::string& image, int64_t size) {
  return image.substr(0, static_cast<size_t>(size));
}

std::string WithBytes(std::string image, int64_t at, const std::string& bytes) {
  image.replace(static_cast<size_t>(at), bytes.size(), bytes);
  return image;
}

int64_t AnyOffset(const ImageLayout&) { return -1; }

const Damage kDamages[] = {
    {"cut inside the header", [](const std::string& i, const ImageLayout&) { return Cut(i, 40); },
     AnyOffset, -1},
    {"cut inside the partition start list",
     [](const std::string& i, const ImageLayout&) { return Cut(i, 70); }, AnyOffset, -1},
    {"cut inside the first length field",
     [](const std::string& i, const ImageLayout& l) { return Cut(i, l.firstBlock + 4); }, AnyOffset,
     -1},
    {"cut inside a block's data",
     [](const std::string& i, const ImageLayout& l) { return Cut(i, l.blocks[5] + 20); }, AnyOffset,
     -1},
    {"cut where the index table starts",
     [](const std::string& i, const ImageLayout& l) { return Cut(i, l.indexOffset); }, AnyOffset,
     -1, true},
    {"cut inside the index table",
     [](const std::string& i, const ImageLayout& l) { return Cut(i, l.indexOffset + 12); },
     AnyOffset, -1, true},
    {"wrong index entry",
     [](const std::string& i, const ImageLayout& l) {
       return WithBytes(i, l.indexOffset + 8 * 9, PutLe64(l.blocks[8]));
     },
     [](const ImageLayout& l) { return l.indexOffset + 8 * 9; }, -1, true},
    {"flipped bit in the magic",
     [](const std::string& i, const ImageLayout&) {
       std::string damaged = i;
       damaged[2] ^= 0x04;
       return damaged;
     },
     [](const ImageLayout&) { return int64_t{0}; }, -1},
    {"huge block length",
     [](const std::string& i, const ImageLayout& l) {
       return WithBytes(i, l.blocks[3], PutLe64(int64_t{1} << 62));
     },
     [](const ImageLayout& l) { return l.blocks[3]; }, 3},
    {"flipped byte in a block's data",
     [](const std::string& i, const ImageLayout& l) {
       std::string damaged = i;
       damaged[static_cast<size_t>(l.blocks[7] + 8 + 30)] ^= 0x5A;
       return damaged;
     },
     [](const ImageLayout& l) { return l.blocks[7]; }, 7},
};

TEST(CorruptImage, RestoreRefusesOrAbortsAndVerifyNamesTheOffset) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  if (!RequireTools({"blockdev"})) return;
  auto source = RequireLoopDisk(kDiskBytes, "label: dos\nstart=2048, type=83\n");
  if (!source) return;
  auto target = RequireLoopDisk(kDiskBytes, "");
  if (!target) return;
  // Random and zero stretches, so blocks differ in their compressed length.
  std::mt19937 random(5);
  std::string data(kDiskBytes, '\0');
  for (size_t i = 0; i < data.size(); ++i) {
    if ((i / 20000) % 2 == 0) data[i] = static_cast<char>(random());
  }
  ASSERT_TRUE(WriteBytes(source->device(), kSector, data.substr(kSector)));
  FlushDeviceCache(source->device());
  const std::string intact = scratch.Path("intact.img");
  const KvtimgRun create = scratch.Kvtimg({"create", source->device(), intact});
  ASSERT_EQ(create.status, 0) << create.Text();
  const std::string image = ReadBytes(intact);
  const std::string sourceBytes = ReadBytes(source->file());
  const ImageLayout layout = Parse(image);
  ASSERT_EQ(layout.firstBlock, 73) << "one partition start expected";
  ASSERT_EQ(layout.blocks.size(), 128u);

  const std::string filled(kDiskBytes, kFill);
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    const std::string damaged = scratch.Path("damaged.img");
    ASSERT_TRUE(MakeFilledFile(damaged, 0, 0));
    ASSERT_TRUE(WriteBytes(damaged, 0, d.make(image, layout)));

    const KvtimgRun verify = scratch.Kvtimg({"info", "--verify", damaged});
    EXPECT_EQ(verify.status, 1) << verify.Text();
    const int64_t offset = d.offset(layout);
    const std::string named = offset < 0 ? "offset " : "offset " + std::to_string(offset);
    EXPECT_NE(verify.err.find(named), std::string::npos) << "expected " << named << "\n"
                                                         << verify.Text();

    ASSERT_TRUE(WriteBytes(target->device(), 0, filled));
    FlushDeviceCache(target->device());
    const KvtimgRun restore = scratch.Kvtimg({"restore", "--yes", damaged, target->device()});
    const std::string after = ReadBytes(target->file());
    if (d.restoredByFrames) {
      EXPECT_EQ(restore.status, 0) << restore.Text();
      EXPECT_EQ(LinesStartingWith(restore.out, "WARNING").size(), 1u) << restore.Text();
      EXPECT_EQ(FirstDifference(after, sourceBytes), -1) << "the blocks were not all restored";
      continue;
    }
    EXPECT_EQ(restore.status, 1) << restore.Text();
    if (d.firstBadBlock < 0) {
      EXPECT_EQ(FirstDifference(after, filled), -1) << "a refused restore wrote to the target";
      continue;
    }
    EXPECT_NE(restore.Text().find(named), std::string::npos) << restore.Text();
    const size_t badAt = static_cast<size_t>(d.firstBadBlock * kBlockBytes);
    EXPECT_EQ(FirstDifference(after.substr(badAt), filled.substr(badAt)), -1)
        << "the restore wrote the damaged block or what follows";
    if (restore.Text().find("nothing has been written") == std::string::npos) {
      EXPECT_EQ(FirstDifference(after.substr(0, badAt), sourceBytes.substr(0, badAt)), -1)
          << "blocks before the damage were not restored";
    }
  }
}

}  // namespace
}  // namespace kvt::test
