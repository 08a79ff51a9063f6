// Everything the core asks of an operating system, handed to it by reference.
#pragma once

#include "platform/locale.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "platform/volumes.h"

namespace kvt {

struct Platform {
  IStorage& storage;
  ILocale& locale;
  ISettingsStore& settings;
  IVolumes& volumes;
};

}  // namespace kvt
