/*
 * Translates GPT partition type GUIDs into one-byte MBR-style type codes by case-insensitive
 * lookup, with Microsoft basic data refined by the FAT variant found inside.
 */
#include "platform/linux/gpttypes.h"

#include <cctype>

namespace kvt::linuxp {
namespace {

constexpr std::string_view kBasicData = "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7";

struct GuidByte {
  std::string_view guid;
  uint8_t type;
};

constexpr GuidByte kTypes[] = {
    {"0fc63daf-8483-4772-8e79-3d69d8477de4", 0x83},  // Linux file system
    {"0657fd6d-a4ab-43c4-84e5-0933c84b4f4f", 0x82},  // Linux swap
    {"e6d6d379-f507-44c2-a23c-238f2a3df928", 0x8E},  // Linux LVM
    {"c12a7328-f81f-11d2-ba4b-00a0c93ec93b", 0xEF},  // EFI system
};

bool SameGuid(std::string_view a, std::string_view b) {
  // Strings of different length never match; otherwise each character is compared after tolower,
  // so upper- and lower-case GUIDs agree.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsMicrosoftBasicData(std::string_view typeGuid) { return SameGuid(typeGuid, kBasicData); }

uint8_t GptTypeByte(std::string_view typeGuid, std::string_view fsVersion) {
  if (IsMicrosoftBasicData(typeGuid)) {
    // fsVersion is compared exactly: "FAT32" gives 0x0C, while "fat32", "exFAT" or an empty string
    // fall through to 0x07.
    if (fsVersion == "FAT32") return 0x0C;
    if (fsVersion == "FAT16") return 0x0E;
    if (fsVersion == "FAT12") return 0x01;
    return 0x07;
  }
  for (const GuidByte& t : kTypes) {
    if (SameGuid(typeGuid, t.guid)) return t.type;
  }
  return 0xFF;
}

}  // namespace kvt::linuxp
