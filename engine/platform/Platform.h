#pragma once
// Platform: the one place that hands out the platform services (quit, URL opener, device info,
// device identity, locale, the app's device id, installed apps). By default they are the Linux
// backends; a test installs fakes for the services it wants with a Platform::Override, which
// puts the previous ones back when it goes away:
//
//   FakeUrlOpener opener;
//   Platform::Override fakes({.urlOpener = &opener});
//   ... code under test calls Platform::Current().urlOpener() or Application::OpenURL ...
//
// Threads: Current() and the service getters are any thread (the pointers are atomics);
// install overrides on the main thread while no other thread uses the platform. The services
// installed must outlive their override.

#include <atomic>
#include <memory>

#include "engine/platform/AppDeviceId.h"
#include "engine/platform/AppQuitter.h"
#include "engine/platform/DeviceIdentity.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/InstalledApps.h"
#include "engine/platform/LocaleInfo.h"
#include "engine/platform/UrlOpener.h"

namespace engine {

// A set of services; a null entry means "leave that service as it is".
struct PlatformServices {
  AppQuitter* quitter = nullptr;
  UrlOpener* urlOpener = nullptr;
  DeviceInfo* deviceInfo = nullptr;
  DeviceIdentity* deviceIdentity = nullptr;
  LocaleInfo* localeInfo = nullptr;
  AppDeviceId* appDeviceId = nullptr;
  InstalledApps* installedApps = nullptr;
};

class Platform {
 public:
  // Any thread. The process-wide platform, made with the Linux backends on first use and kept
  // until the process ends (children of the URL opener are still reaped at exit).
  static Platform& Current();

  // Any thread.
  AppQuitter& quitter() const { return *_quitter.load(); }
  UrlOpener& urlOpener() const { return *_urlOpener.load(); }
  DeviceInfo& deviceInfo() const { return *_deviceInfo.load(); }
  DeviceIdentity& deviceIdentity() const { return *_deviceIdentity.load(); }
  LocaleInfo& localeInfo() const { return *_localeInfo.load(); }
  AppDeviceId& appDeviceId() const { return *_appDeviceId.load(); }
  InstalledApps& installedApps() const { return *_installedApps.load(); }

  // Installs the non-null services of a PlatformServices until destroyed. Main thread only.
  class Override {
   public:
    explicit Override(PlatformServices services);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

   private:
    PlatformServices _previous;
  };

 private:
  Platform();
  // Puts every non-null service of `services` in place; returns the ones it replaced.
  PlatformServices Install(const PlatformServices& services);

  std::unique_ptr<AppQuitter> _linuxQuitter;
  std::unique_ptr<UrlOpener> _linuxUrlOpener;
  std::unique_ptr<DeviceInfo> _linuxDeviceInfo;
  std::unique_ptr<DeviceIdentity> _linuxDeviceIdentity;
  std::unique_ptr<LocaleInfo> _linuxLocaleInfo;
  std::unique_ptr<AppDeviceId> _linuxAppDeviceId;
  std::unique_ptr<InstalledApps> _linuxInstalledApps;
  std::atomic<AppQuitter*> _quitter;
  std::atomic<UrlOpener*> _urlOpener;
  std::atomic<DeviceInfo*> _deviceInfo;
  std::atomic<DeviceIdentity*> _deviceIdentity;
  std::atomic<LocaleInfo*> _localeInfo;
  std::atomic<AppDeviceId*> _appDeviceId;
  std::atomic<InstalledApps*> _installedApps;
};

}  // namespace engine
