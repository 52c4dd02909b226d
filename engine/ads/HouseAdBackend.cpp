#include "engine/ads/HouseAdBackend.h"

#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::mutex currentMutex;  // guards current
std::shared_ptr<HouseAdBackend> current;

}  // namespace

HouseAdBackend::HouseAdBackend(HouseAdSettings settings, std::shared_ptr<EventQueue::Poster> mainThread)
    : _settings(std::move(settings)), _mainThread(std::move(mainThread)) {}

HouseAdBackend::~HouseAdBackend() { _thread.Stop(); }

std::shared_ptr<HouseAdBackend> HouseAdBackend::Current() {
  std::lock_guard lock(currentMutex);
  return current;
}

bool HouseAdBackend::Replace(std::shared_ptr<HouseAdBackend> backend) {
  std::shared_ptr<HouseAdBackend> previous;
  {
    std::lock_guard lock(currentMutex);
    if (current && current->IsAdThread()) {
      // Its last holder could then be its own thread, which cannot join itself.
      Log::Error("MobileAds: the ad backend cannot be replaced or shut down from its own thread");
      return false;
    }
    previous = std::exchange(current, std::move(backend));
  }
  if (previous) {
    // Ad objects may still hold it; its thread stops now, so nothing of it runs afterwards and
    // the last holder is never the ad thread itself.
    previous->_thread.Stop();
  }
  return true;
}

void HouseAdBackend::Load(std::function<void(AdCreative)> loaded) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(_mutex);
    if (!_settings.fill) {
      return;
    }
    delay = _settings.loadDelay;
  }
  HouseAd ad = NextHouseAd();
  _thread.Post([ad = std::move(ad), loaded = std::move(loaded)] { loaded(AdCreative::Load(ad)); }, delay);
}

bool HouseAdBackend::OnAdThread(Task task) { return _thread.Post(std::move(task)); }

bool HouseAdBackend::OnMainThread(Task task) {
  std::shared_ptr<EventQueue::Poster> poster;
  {
    std::lock_guard lock(_mutex);
    poster = _mainThread;
  }
  return poster && poster->Post(std::move(task));
}

void HouseAdBackend::Reconfigure(HouseAdSettings settings, std::shared_ptr<EventQueue::Poster> mainThread) {
  std::lock_guard lock(_mutex);
  _settings = std::move(settings);
  _mainThread = std::move(mainThread);
}

HouseAd HouseAdBackend::NextHouseAd() {
  std::lock_guard lock(_mutex);
  if (_settings.ads.empty()) {
    return HouseAd{"House ad", ""};
  }
  return _settings.ads[_served++ % _settings.ads.size()];
}

}  // namespace engine
