// The message strings every window, run and log takes its texts from: one
// per catalogue message key, named exactly like the key.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "strings/catalogue.h"
#include "strings/languagedispatcher.h"

namespace kvt {

// Empty until UpdateStrings has filled them; nothing else writes them.
struct KVTStrings {
  std::string strSDestReded;
  std::string strSSourceReded;
  std::string strSDestCloneDrivesMemo;
  std::string strSScourceCloneDrivesMemo;
  std::string strSVISTA;
  std::string strSVISTATitle;
  std::string strSInfoSelectDriveandContinue;
  std::string strScreateImageTitle;
  std::string strSRestoreImageTitle;
  std::string strSFileExist;
  std::string strSNotEnoughSpace;
  std::string strSNotEnoughSpaceTitle;
  std::string strSFSTOSMALL;
  std::string strSFSTOSMALLTitle;
  std::string strSStart;
  std::string strSAbort;
  std::string strSBADSingleSECTOR;
  std::string strSTitleERROR;
  std::string strSCannotopenfile;
  std::string strSPARTIONTOSMALLTitle;
  std::string strSPARTIONTOSMALL;
  std::string strSBADDisk;
  std::string strSKVTCloneImage;
  std::string strSKVTRestoreImage;
  std::string strSKVTCreateImage;
  std::string strSKVTTitle;
  std::string strSKVTVersion;
  std::string strStrMsgDlgHelp;
  std::string strStrMsgDlgYesToAll;
  std::string strStrMsgDlgNoToAll;
  std::string strStrMsgDlgAll;
  std::string strStrMsgDlgIgnore;
  std::string strStrMsgDlgRetry;
  std::string strStrMsgDlgAbort;
  std::string strStrMsgDlgCancel;
  std::string strStrMsgDlgOK;
  std::string strStrMsgDlgNo;
  std::string strStrMsgDlgYes;
  std::string strStrMsgDlgConfirm;
  std::string strStrMsgDlgInformation;
  std::string strStrMsgDlgError;
  std::string strStrMsgDlgWarning;
  std::string strSStopVSS;
  std::string strSStartVSS;
  std::string StrSInfoSelectRededLetter;
  std::string StrSOverwrite;
  std::string StrSInitCloneRededNew;
  std::string StrSImageSize;
  std::string StrSInfoSelectRededToRestore;
  std::string StrSDeleteImage;
  std::string StrSDeleteImageText;
  std::string StrSUserAbort;
  std::string StrSReady;
  std::string strSVirtualNoWrite;
  std::string strSVirtualWrite;
  std::string strSWriteLogfile;
  std::string strSdontWriteLogfile;
  std::string strSCompression;
  std::string strSGeneral;
  std::string strSCompressionLow;
  std::string strSCompressionHigh;
  std::string strSCompressionMedium;
  std::string strSCompressionNone;
  std::string strSLogfileCaption;
  std::string strSShadowCopyCaption;
  std::string strSVirtuellCaption;
  std::string strSRemainingBytesLabel;
  std::string strSFileSizeLabel;
  std::string strSLastPartitionSectorCaption;
  std::string strSOnlytoLastPartitionSector;
  std::string strSCompleteSeletedReded;
};

// A message key and the string it fills.
struct KVTStringSlot {
  std::string_view key;
  std::string KVTStrings::*member;
};

// Every message key with its string, in message table order.
std::span<const KVTStringSlot> KVTStringSlots();

// Sets every message string to the catalogue's text of its key in `language`.
void UpdateStrings(KVTStrings& strings, const MessageCatalogue& catalogue, int language);
// The same in the dispatcher's active language.
void UpdateStrings(KVTStrings& strings, const MessageCatalogue& catalogue,
                   const LanguageDispatcher& languages);

}  // namespace kvt
