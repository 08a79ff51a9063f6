// Everything the windows ask of the operating system, handed in by the
// program's entry (the Linux backend) or by a test (the fake platform).
#pragma once

#include "platform/drives.h"
#include "platform/locale.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "platform/volumes.h"
#include "platform/wmi.h"

namespace kvt::ui {

struct UiPlatform {
  IStorage& storage;
  IDriveLetters& letters;
  IWmi& wmi;
  ILocale& locale;
  IVolumes& volumes;
  ISettingsStore& settings;
  IServiceManager& services;
  // Whether the program runs with the rights to read raw devices. Without
  // them an empty drive list always explains itself with the no-drive box.
  bool administrator = true;
};

}  // namespace kvt::ui
