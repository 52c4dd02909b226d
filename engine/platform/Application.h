#pragma once
// Application: the app-level calls of the platform in one static class, each forwarding to
// the service of Platform::Current() (so tests see their installed fakes). Any thread.

#include <functional>
#include <string>

namespace engine {

class Application {
 public:
  Application() = delete;

  // Any thread. Asks the app to quit with `exitCode` (the running Runtime stops after the
  // current frame).
  static void Quit(int exitCode = 0);
  // Any thread. Hands `url` to the system's URL opener. False when it could not be started
  // (an empty URL, a missing launcher); every failure is logged naming the URL.
  static bool OpenURL(const std::string& url);
  // Main thread only. The same; `onLateFailure` runs once on the main thread (step 2 of a
  // frame) when the opening fails after this call has returned (the launcher exits with an
  // error, UrlOpener.h); never once the runtime has ended, nor without a running runtime.
  static bool OpenURL(const std::string& url, std::function<void()> onLateFailure);
  // Any thread. The device model, e.g. the firmware's product name.
  static std::string DeviceModel();
  // Any thread. The operating system's name and version.
  static std::string OperatingSystem();
  // Any thread. This device's identifier for the app (32 hex digits), empty when unknown.
  static std::string DeviceUniqueIdentifier();
  // Any thread. The id the app reports as its Android ID (16 hex digits, AppDeviceId.h), empty
  // when unknown.
  static std::string AndroidId();
};

}  // namespace engine
