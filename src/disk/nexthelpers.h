// What a "Next" link acts on: the first ticked entry of a series of lists,
// and the text that names a chosen entry in the dialogs.
#pragma once

#include <initializer_list>
#include <string>

#include "disk/drivelist.h"
#include "disk/globaltypes.h"
#include "platform/wmi.h"

namespace kvt {

// Searches the lists in the order given, each from its first entry to its
// last, and takes the first ticked entry. nullptr when nothing is ticked or
// the ticked entry carries no record. Null list pointers are passed over.
const DriveListEntry* FindCheckedEntry(std::initializer_list<const DriveList*> lists);

// The text naming a record by its kind: a drive's model and size, a
// partition's model, number, type and size on two lines (CR LF), "Floppy"
// and size, a volume's root path and size; empty for any other kind.
std::string EntryDescription(IWmi& wmi, const TBigRededInformation& record);

}  // namespace kvt
