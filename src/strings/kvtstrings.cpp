/*
 * Fills the string members of KVTStrings from the message catalogue. A table pairs each catalogue
 * key with a pointer to the member that receives its text. UpdateStrings walks this table and
 * assigns catalogue.Text(key, language) to each member. A key that has no row, or a language
 * outside the valid range, therefore stores the empty string. KVTStringSlots exposes the same
 * table, so other code can walk the pairs without duplicating them.
 */
#include "strings/kvtstrings.h"

namespace kvt {
namespace {

// Each key is looked up in the message table with letter case ignored, so an entry's key must
// match a catalogue row and not merely the member's name. A new string needs both a member and an
// entry here; a member without an entry is not touched by UpdateStrings. If two entries point at
// one member, the later entry wins.
const KVTStringSlot kSlots[] = {
    {"strSDestReded", &KVTStrings::strSDestReded},
    {"strSSourceReded", &KVTStrings::strSSourceReded},
    {"strSDestCloneDrivesMemo", &KVTStrings::strSDestCloneDrivesMemo},
    {"strSScourceCloneDrivesMemo", &KVTStrings::strSScourceCloneDrivesMemo},
    {"strSVISTA", &KVTStrings::strSVISTA},
    {"strSVISTATitle", &KVTStrings::strSVISTATitle},
    {"strSInfoSelectDriveandContinue", &KVTStrings::strSInfoSelectDriveandContinue},
    {"strScreateImageTitle", &KVTStrings::strScreateImageTitle},
    {"strSRestoreImageTitle", &KVTStrings::strSRestoreImageTitle},
    {"strSFileExist", &KVTStrings::strSFileExist},
    {"strSNotEnoughSpace", &KVTStrings::strSNotEnoughSpace},
    {"strSNotEnoughSpaceTitle", &KVTStrings::strSNotEnoughSpaceTitle},
    {"strSFSTOSMALL", &KVTStrings::strSFSTOSMALL},
    {"strSFSTOSMALLTitle", &KVTStrings::strSFSTOSMALLTitle},
    {"strSStart", &KVTStrings::strSStart},
    {"strSAbort", &KVTStrings::strSAbort},
    {"strSBADSingleSECTOR", &KVTStrings::strSBADSingleSECTOR},
    {"strSTitleERROR", &KVTStrings::strSTitleERROR},
    {"strSCannotopenfile", &KVTStrings::strSCannotopenfile},
    {"strSPARTIONTOSMALLTitle", &KVTStrings::strSPARTIONTOSMALLTitle},
    {"strSPARTIONTOSMALL", &KVTStrings::strSPARTIONTOSMALL},
    {"strSBADDisk", &KVTStrings::strSBADDisk},
    {"strSKVTCloneImage", &KVTStrings::strSKVTCloneImage},
    {"strSKVTRestoreImage", &KVTStrings::strSKVTRestoreImage},
    {"strSKVTCreateImage", &KVTStrings::strSKVTCreateImage},
    {"strSKVTTitle", &KVTStrings::strSKVTTitle},
    {"strSKVTVersion", &KVTStrings::strSKVTVersion},
    {"strStrMsgDlgHelp", &KVTStrings::strStrMsgDlgHelp},
    {"strStrMsgDlgYesToAll", &KVTStrings::strStrMsgDlgYesToAll},
    {"strStrMsgDlgNoToAll", &KVTStrings::strStrMsgDlgNoToAll},
    {"strStrMsgDlgAll", &KVTStrings::strStrMsgDlgAll},
    {"strStrMsgDlgIgnore", &KVTStrings::strStrMsgDlgIgnore},
    {"strStrMsgDlgRetry", &KVTStrings::strStrMsgDlgRetry},
    {"strStrMsgDlgAbort", &KVTStrings::strStrMsgDlgAbort},
    {"strStrMsgDlgCancel", &KVTStrings::strStrMsgDlgCancel},
    {"strStrMsgDlgOK", &KVTStrings::strStrMsgDlgOK},
    {"strStrMsgDlgNo", &KVTStrings::strStrMsgDlgNo},
    {"strStrMsgDlgYes", &KVTStrings::strStrMsgDlgYes},
    {"strStrMsgDlgConfirm", &KVTStrings::strStrMsgDlgConfirm},
    {"strStrMsgDlgInformation", &KVTStrings::strStrMsgDlgInformation},
    {"strStrMsgDlgError", &KVTStrings::strStrMsgDlgError},
    {"strStrMsgDlgWarning", &KVTStrings::strStrMsgDlgWarning},
    {"strSStopVSS", &KVTStrings::strSStopVSS},
    {"strSStartVSS", &KVTStrings::strSStartVSS},
    {"StrSInfoSelectRededLetter", &KVTStrings::StrSInfoSelectRededLetter},
    {"StrSOverwrite", &KVTStrings::StrSOverwrite},
    {"StrSInitCloneRededNew", &KVTStrings::StrSInitCloneRededNew},
    {"StrSImageSize", &KVTStrings::StrSImageSize},
    {"StrSInfoSelectRededToRestore", &KVTStrings::StrSInfoSelectRededToRestore},
    {"StrSDeleteImage", &KVTStrings::StrSDeleteImage},
    {"StrSDeleteImageText", &KVTStrings::StrSDeleteImageText},
    {"StrSUserAbort", &KVTStrings::StrSUserAbort},
    {"StrSReady", &KVTStrings::StrSReady},
    {"strSVirtualNoWrite", &KVTStrings::strSVirtualNoWrite},
    {"strSVirtualWrite", &KVTStrings::strSVirtualWrite},
    {"strSWriteLogfile", &KVTStrings::strSWriteLogfile},
    {"strSdontWriteLogfile", &KVTStrings::strSdontWriteLogfile},
    {"strSCompression", &KVTStrings::strSCompression},
    {"strSGeneral", &KVTStrings::strSGeneral},
    {"strSCompressionLow", &KVTStrings::strSCompressionLow},
    {"strSCompressionHigh", &KVTStrings::strSCompressionHigh},
    {"strSCompressionMedium", &KVTStrings::strSCompressionMedium},
    {"strSCompressionNone", &KVTStrings::strSCompressionNone},
    {"strSLogfileCaption", &KVTStrings::strSLogfileCaption},
    {"strSShadowCopyCaption", &KVTStrings::strSShadowCopyCaption},
    {"strSVirtuellCaption", &KVTStrings::strSVirtuellCaption},
    {"strSRemainingBytesLabel", &KVTStrings::strSRemainingBytesLabel},
    {"strSFileSizeLabel", &KVTStrings::strSFileSizeLabel},
    {"strSLastPartitionSectorCaption", &KVTStrings::strSLastPartitionSectorCaption},
    {"strSOnlytoLastPartitionSector", &KVTStrings::strSOnlytoLastPartitionSector},
    {"strSCompleteSeletedReded", &KVTStrings::strSCompleteSeletedReded},
};

}  // namespace

// A span over this static array, which stays valid for the whole run of the program.
std::span<const KVTStringSlot> KVTStringSlots() { return kSlots; }

// Every listed member is overwritten on each call. A key missing from the catalogue replaces the
// previous text with "" rather than keeping it.
void UpdateStrings(KVTStrings& strings, const MessageCatalogue& catalogue, int language) {
  for (const KVTStringSlot& slot : kSlots)
    strings.*slot.member = catalogue.Text(slot.key, language);
}

// Reads the dispatcher's active language at the moment of the call, so calling this again after
// the language changes refreshes every listed string.
void UpdateStrings(KVTStrings& strings, const MessageCatalogue& catalogue,
                   const LanguageDispatcher& languages) {
  UpdateStrings(strings, catalogue, languages.ActiveLanguage());
}

}  // namespace kvt
