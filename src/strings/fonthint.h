// Font names in the window catalogue name faces of another platform. A leading
// "@" there asks for the vertical (rotated) form of the face, which the windows
// never want; the rest is the family to look for.
#pragma once

#include <string>
#include <string_view>

namespace kvt {

// The family named by a catalogue font name, without the vertical marker and
// without surrounding blanks: "@Arial Unicode MS" gives "Arial Unicode MS".
// An empty name (no font for the language) gives the empty family.
std::string FontFamilyHint(std::string_view catalogue_name);

}  // namespace kvt
