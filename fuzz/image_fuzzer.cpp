// libFuzzer target: one input is one image file. It goes through everything
// that reads an image before or while restoring it: the header and the
// partition start list, every block (framing and inflation), the verifier
// at each depth, and the restore's pre-check with what it decides (a
// damaged index read by the frames, the whole blocks of an incomplete
// image, a damaged magic). Any crash or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/imagereader.h"
#include "imaging/imageverify.h"
#include "imaging/restorecheck.h"
#include "platform/fake/fake_storage.h"

namespace {

const std::string kPath = "/fuzz/image.kvt";

// Reads every block the reader will deliver, as a restore does.
void ReadAllBlocks(kvt::ImageReader& reader) {
  while (!reader.AtEnd()) {
    if (!reader.NextBlock().ok()) return;
  }
}

void ReadAsARestore(kvt::IStorage& storage) {
  kvt::Result<kvt::ImageReader> reader = kvt::ImageReader::Open(storage, kPath);
  if (reader) ReadAllBlocks(*reader);
}

void CheckForRestore(kvt::IStorage& storage) {
  kvt::Result<kvt::CheckedImage> checked = kvt::CheckImageForRestore(storage, kPath);
  if (!checked) return;
  if (checked->Incomplete) checked->Reader.ReadFoundSectors(checked->Incomplete->Sectors);
  ReadAllBlocks(checked->Reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvt::fake::FakeStorage storage;
  storage.AddFile(kPath, std::vector<uint8_t>(data, data + size));
  ReadAsARestore(storage);
  for (kvt::VerifyDepth depth :
       {kvt::VerifyDepth::Index, kvt::VerifyDepth::Frames, kvt::VerifyDepth::Inflate}) {
    (void)kvt::VerifyImage(storage, kPath, depth);
  }
  (void)kvt::VerifyImage(storage, kPath, kvt::VerifyDepth::Frames,
                         kvt::ImageFormCheck::AssumeCompressed);
  CheckForRestore(storage);
  return 0;
}
