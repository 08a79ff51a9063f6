/*
 * Keeps the entries in a vector, with selection and focus as indexes into it and None for no
 * entry. Valid turns any out-of-range index into None. Delete shifts both indexes so that they
 * keep naming the same entries.
 */
#include "disk/drivelist.h"

#include <utility>

namespace kvt {

void DriveList::Clear() {
  entries_.clear();
  selected_ = None;
  focused_ = None;
}

DriveListEntry& DriveList::Append(std::string caption, int imageIndex,
                                  std::unique_ptr<TBigRededInformation> record) {
  DriveListEntry entry;
  entry.Caption = std::move(caption);
  entry.ImageIndex = imageIndex;
  entry.Record = std::move(record);
  entries_.push_back(std::move(entry));
  // The returned reference lives in the vector, so a later Append or Delete can invalidate it.
  return entries_.back();
}

namespace {

// Where an index pointing at an entry ends up after entry `removed` goes.
int AfterRemoval(int index, int removed) {
  if (index == removed) return DriveList::None;
  // Example with entry 2 removed: index 4 becomes 3, index 1 stays 1, and index 2 becomes None.
  return index > removed ? index - 1 : index;
}

}  // namespace

void DriveList::Delete(int index) {
  if (Valid(index) == None) return;
  entries_.erase(entries_.begin() + index);
  selected_ = AfterRemoval(selected_, index);
  focused_ = AfterRemoval(focused_, index);
}

void DriveList::SetSelected(int index) { selected_ = Valid(index); }

void DriveList::SetFocused(int index) { focused_ = Valid(index); }

DriveListEntry* DriveList::SelectedEntry() {
  return selected_ == None ? nullptr : &entries_[static_cast<size_t>(selected_)];
}

const DriveListEntry* DriveList::SelectedEntry() const {
  return selected_ == None ? nullptr : &entries_[static_cast<size_t>(selected_)];
}

void DriveList::CheckAll(bool checked) {
  for (auto& entry : entries_) entry.Checked = checked;
}

}  // namespace kvt
