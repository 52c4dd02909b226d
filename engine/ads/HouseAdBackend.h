#pragma once
// HouseAdBackend: the local ad network behind MobileAds. It owns the one ad thread, serves the
// house ads of its settings in turn, and hands work to the main thread through the runtime's
// event queue (UI objects are made and destroyed there only). MobileAds starts and stops it;
// the ad objects reach it through Current().
//
// Any thread. Stop() must not run on the ad thread (see AdThread).

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/ads/AdCreative.h"
#include "engine/ads/AdThread.h"
#include "engine/ads/HouseAdSettings.h"
#include "engine/core/EventQueue.h"

namespace engine {

class HouseAdBackend {
 public:
  using Task = std::function<void()>;

  HouseAdBackend(HouseAdSettings settings, std::shared_ptr<EventQueue::Poster> mainThread);
  ~HouseAdBackend();
  HouseAdBackend(const HouseAdBackend&) = delete;
  HouseAdBackend& operator=(const HouseAdBackend&) = delete;

  // Any thread. The running backend; null before MobileAds::Initialize and after Shutdown.
  static std::shared_ptr<HouseAdBackend> Current();
  // Any thread but the running backend's ad thread (refused there: false, logged). Makes
  // `backend` the running one (null: none), stopping the one it replaces.
  static bool Replace(std::shared_ptr<HouseAdBackend> backend);

  // Any thread. After the load delay, on the ad thread: the next house ad's creative is given
  // to `loaded`. With fill off nothing is ever called.
  void Load(std::function<void(AdCreative)> loaded);
  // Any thread. Runs `task` on the ad thread; false (dropped) once stopped.
  bool OnAdThread(Task task);
  // Any thread. Runs `task` on the main thread in step 2 of a frame; false (dropped) when
  // the runtime is gone.
  bool OnMainThread(Task task);
  // Any thread. True on the ad thread.
  bool IsAdThread() const { return _thread.IsCurrent(); }
  // Any thread. New settings and main-thread queue for the loads that start from now on.
  void Reconfigure(HouseAdSettings settings, std::shared_ptr<EventQueue::Poster> mainThread);

 private:
  // The house ad served by the next load; a generic one when the settings list none.
  HouseAd NextHouseAd();

  mutable std::mutex _mutex;  // guards _settings, _mainThread and _served
  HouseAdSettings _settings;
  std::shared_ptr<EventQueue::Poster> _mainThread;
  size_t _served = 0;  // loads served so far, to rotate the house ads
  AdThread _thread;    // last: it stops first, before the state its tasks use goes
};

}  // namespace engine
