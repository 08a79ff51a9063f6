#include "imaging/selfwrite.h"

#include <limits>
#include <vector>

#include "strings/formattext.h"

namespace kvt {

namespace {

// Far past any device, yet safe to add a partition's base to.
constexpr int64_t kWholeEnd = std::numeric_limits<int64_t>::max() / 4;

struct Span {
  std::string Object;
  int64_t Start = 0;
  int64_t End = 0;
  // The file system holding a file: two files on the same file system do
  // not overlap, a file and the device range holding it do.
  bool Holder = false;
};

// The spans of identified storage a path range occupies: its own sectors
// on the object it opens, and for a file the file system holding it.
std::vector<Span> Spans(IStorage& storage, const PathRange& range) {
  const std::optional<StoragePlace> place = storage.Place(range.Path);
  if (!place) return {};
  std::vector<Span> spans;
  if (!place->Object.empty()) {
    spans.push_back({place->Object, place->Base + range.Start, place->Base + range.End, false});
  }
  if (!place->Holder.empty()) {
    spans.push_back({place->Holder, place->HolderStart, place->HolderEnd, true});
  }
  return spans;
}

}  // namespace

PathRange WholePath(const std::string& path) { return {path, 0, kWholeEnd}; }

bool WritesOntoRead(IStorage& storage, const PathRange& read, const PathRange& written) {
  for (const Span& r : Spans(storage, read)) {
    for (const Span& w : Spans(storage, written)) {
      if (r.Holder && w.Holder) continue;
      if (r.Object == w.Object && r.Start < w.End && w.Start < r.End) return true;
    }
  }
  return false;
}

std::string RefuseWriteOntoRead(IStorage& storage, IRunHost& host, const DeviceRunTexts& texts,
                                const PathRange& read, const PathRange& written) {
  if (!WritesOntoRead(storage, read, written)) return {};
  const std::string text = FormatText(texts.WritesOntoSource, written.Path, read.Path);
  host.Log(text);
  host.ShowError(texts.ErrorTitle, text);
  host.EnableControl(RunControl::Start, true);
  return text;
}

}  // namespace kvt
