#include "engine/platform/Platform.h"

#include "engine/platform/DesktopEntryApps.h"
#include "engine/platform/EnvLocaleInfo.h"
#include "engine/platform/LinuxDeviceInfo.h"
#include "engine/platform/MachineIdAppDeviceId.h"
#include "engine/platform/MachineIdDeviceIdentity.h"
#include "engine/platform/RuntimeQuitter.h"
#include "engine/platform/XdgUrlOpener.h"

namespace engine {

namespace {

// Swaps in `next` when it is set and returns what was there, else returns null.
template <class T>
T* Replace(std::atomic<T*>& slot, T* next) {
  return next ? slot.exchange(next) : nullptr;
}

}  // namespace

Platform::Platform()
    : _linuxQuitter(std::make_unique<RuntimeQuitter>()),
      _linuxUrlOpener(std::make_unique<XdgUrlOpener>()),
      _linuxDeviceInfo(std::make_unique<LinuxDeviceInfo>()),
      _linuxDeviceIdentity(std::make_unique<MachineIdDeviceIdentity>()),
      _linuxLocaleInfo(std::make_unique<EnvLocaleInfo>()),
      _linuxAppDeviceId(std::make_unique<MachineIdAppDeviceId>()),
      _linuxInstalledApps(std::make_unique<DesktopEntryApps>()),
      _quitter(_linuxQuitter.get()),
      _urlOpener(_linuxUrlOpener.get()),
      _deviceInfo(_linuxDeviceInfo.get()),
      _deviceIdentity(_linuxDeviceIdentity.get()),
      _localeInfo(_linuxLocaleInfo.get()),
      _appDeviceId(_linuxAppDeviceId.get()),
      _installedApps(_linuxInstalledApps.get()) {}

Platform& Platform::Current() {
  // Never destroyed: a waiter thread of the URL opener or of a launched app may still run
  // while statics are torn down at exit.
  static Platform* platform = new Platform();
  return *platform;
}

PlatformServices Platform::Install(const PlatformServices& services) {
  return PlatformServices{
      .quitter = Replace(_quitter, services.quitter),
      .urlOpener = Replace(_urlOpener, services.urlOpener),
      .deviceInfo = Replace(_deviceInfo, services.deviceInfo),
      .deviceIdentity = Replace(_deviceIdentity, services.deviceIdentity),
      .localeInfo = Replace(_localeInfo, services.localeInfo),
      .appDeviceId = Replace(_appDeviceId, services.appDeviceId),
      .installedApps = Replace(_installedApps, services.installedApps),
  };
}

Platform::Override::Override(PlatformServices services) : _previous(Current().Install(services)) {}

Platform::Override::~Override() { Current().Install(_previous); }

}  // namespace engine
