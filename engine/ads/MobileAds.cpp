/*
 * Keeps the settings and the app id apart from the backend, so that Configure works before there
 * is one and the settings outlast Shutdown. Initialize hands a copy to the running backend or
 * starts a new one with it. Whether the network counts as initialised depends on the backend
 * alone, not on the stored id.
 */
#include "engine/ads/MobileAds.h"

#include <mutex>
#include <regex>

#include "engine/ads/HouseAdBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

struct State {
  std::mutex mutex;  // guards settings and appId
  HouseAdSettings settings;
  std::string appId;
};

State& Shared() {
  static State state;
  return state;
}

}  // namespace

bool MobileAds::IsAppId(std::string_view appId) {
  // Compiled once, on first use; the whole text must match, 38 characters in all.
  static const std::regex form("ca-app-pub-[0-9]{16}~[0-9]{10}");
  return std::regex_match(appId.begin(), appId.end(), form);
}

void MobileAds::Configure(HouseAdSettings settings) {
  {
    std::lock_guard lock(Shared().mutex);
    // Copied, not moved, since a running backend gets the same settings below.
    Shared().settings = settings;
  }
  Runtime* runtime = Runtime::TryCurrent();
  if (auto backend = HouseAdBackend::Current()) {
    backend->Reconfigure(std::move(settings), runtime ? runtime->Events().poster() : nullptr);
  }
}

bool MobileAds::Initialize(const std::string& appId) {
  if (!IsAppId(appId)) {
    Log::Error("MobileAds.Initialize: \"" + appId + "\" is not an app id (ca-app-pub-<16 digits>~<10 digits>)");
    return false;
  }
  Runtime* runtime = Runtime::TryCurrent();
  if (!runtime) {
    Log::Error("MobileAds.Initialize: no runtime is running to show ads in");
    return false;
  }
  HouseAdSettings settings;
  {
    std::lock_guard lock(Shared().mutex);
    settings = Shared().settings;
    Shared().appId = appId;
  }
  if (auto backend = HouseAdBackend::Current()) {
    // The running backend keeps its thread, its pending loads and its place in the rotation.
    backend->Reconfigure(std::move(settings), runtime->Events().poster());
  } else {
    HouseAdBackend::Replace(std::make_shared<HouseAdBackend>(std::move(settings), runtime->Events().poster()));
  }
  return true;
}

void MobileAds::Shutdown() {
  if (!HouseAdBackend::Replace(nullptr)) {
    // Refused on the ad thread: the backend still runs, so the app id stays too.
    return;
  }
  std::lock_guard lock(Shared().mutex);
  Shared().appId.clear();
}

std::string MobileAds::AppId() {
  std::lock_guard lock(Shared().mutex);
  return Shared().appId;
}

bool MobileAds::IsInitialized() { return HouseAdBackend::Current() != nullptr; }

}  // namespace engine
