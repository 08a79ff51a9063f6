// The model behind one drive, partition or logical-drive list: entries in
// the order they were added, each with a caption, an image index, a check
// box and the record it owns, plus the list's selection, focus and enabled
// state. A window shows it; the builders and tick rules work on it alone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "disk/globaltypes.h"

namespace kvt {

// Indexes into the drive image list.
enum DriveImage : int {
  diFixed = 0,      // fixed logical drive; physical drive or partition not on USB
  diRemovable = 1,  // removable logical drive
  diUsb = 3,        // physical drive or partition on USB
  diFloppy = 6,
};

struct DriveListEntry {
  std::string Caption;  // UTF-8
  int ImageIndex = 0;
  bool Checked = false;
  std::unique_ptr<TBigRededInformation> Record;  // owned; may be null
};

class DriveList {
 public:
  static constexpr int None = -1;

  // Removes every entry (releasing their records) and the selection and focus.
  void Clear();
  // Adds an entry at the end and returns it.
  DriveListEntry& Append(std::string caption, int imageIndex,
                         std::unique_ptr<TBigRededInformation> record);
  // Removes entry `index` (ignored when out of range); selection and focus
  // keep pointing at the same entries, or none when theirs was removed.
  void Delete(int index);

  int Count() const { return static_cast<int>(entries_.size()); }
  // Entry `index`; the caller keeps 0 <= index < Count().
  DriveListEntry& At(int index) { return entries_.at(static_cast<size_t>(index)); }
  const DriveListEntry& At(int index) const { return entries_.at(static_cast<size_t>(index)); }

  // The selected entry's index, or None. Setting an index out of range
  // clears the selection.
  int Selected() const { return selected_; }
  void SetSelected(int index);
  // The selected entry, or nullptr.
  DriveListEntry* SelectedEntry();
  const DriveListEntry* SelectedEntry() const;

  // The focused entry's index, or None.
  int Focused() const { return focused_; }
  void SetFocused(int index);

  // A disabled list takes no clicks (set while its partitions are refilled).
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Ticks or unticks every entry.
  void CheckAll(bool checked);

 private:
  int Valid(int index) const { return index >= 0 && index < Count() ? index : None; }

  std::vector<DriveListEntry> entries_;
  int selected_ = None;
  int focused_ = None;
  bool enabled_ = true;
};

}  // namespace kvt
