// The log lines the create and clone dialogs write for the user's choices
// before a run: the chosen source and destination, and the notices of
// their check boxes. The windows and the command line both build them
// here, so a log file tells the same story whichever wrote it.
#pragma once

#include <cstdint>
#include <string>

#include "strings/kvtstrings.h"

namespace kvt {

// The create dialog's line when it is shown: "Source drive:" + ": " + the
// source's description (the English line carries two colons).
std::string CreateSourceLine(const KVTStrings& strings, const std::string& description);

// The clone selection flow's lines: the catalogue text directly followed
// by the chosen entry's caption.
std::string CloneSourceLine(const KVTStrings& strings, const std::string& caption);
std::string CloneDestinationLine(const KVTStrings& strings, const std::string& caption);

// "Write log file" ticked: "Creating a log file <path>.log", with the image
// path (create) or the clone's log file path; unticked: "No log file is
// written".
std::string LogFileChoiceLine(const KVTStrings& strings, bool ticked, const std::string& path);

// "Virtual (dont write)" ticked: "Virtal: no data are written."; unticked:
// "Writing data to image file".
std::string VirtualChoiceLine(const KVTStrings& strings, bool ticked);

// "Read only valid partitions" ticked: "Reading <size> up to sector: <end>"
// for the sectors [start, end). Sizes are size texts.
std::string ValidPartitionsLine(const KVTStrings& strings, int64_t start, int64_t end,
                                const std::string& decimalSeparator);
// Unticked: "Reading <size> from source drive" for `sectorCount` sectors.
std::string WholeSourceLine(const KVTStrings& strings, int64_t sectorCount,
                            const std::string& decimalSeparator);

}  // namespace kvt
