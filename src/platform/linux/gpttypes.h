// The MBR-style type byte a GPT partition entry reports in a layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvt::linuxp {

// True for the GPT "Microsoft basic data" type, whose byte depends on the
// file system inside the partition.
bool IsMicrosoftBasicData(std::string_view typeGuid);

// Maps a GPT partition type GUID (any letter case) to a type byte: Linux
// file system 0x83, Linux swap 0x82, Linux LVM 0x8E, EFI system 0xEF,
// Microsoft basic data 0x07, or 0x0C / 0x0E / 0x01 when fsVersion (the
// FAT variant libblkid found in the partition: "FAT32", "FAT16", "FAT12")
// says so; any other type 0xFF.
uint8_t GptTypeByte(std::string_view typeGuid, std::string_view fsVersion);

}  // namespace kvt::linuxp
