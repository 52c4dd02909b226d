/*
 * Runs the ad as a state machine whose steps happen on different threads. A load result arrives on
 * the ad thread, the overlay is built and removed on the main thread, and the closed event goes
 * back to the ad thread. Each step checks the state again under the mutex, because Destroy may
 * have come in between. The mutex is released before the backend, the scene or a listener is
 * called.
 */
#include "engine/ads/InterstitialAd.h"

#include <mutex>
#include <optional>

#include "engine/ads/HouseAdBackend.h"
#include "engine/ads/HouseAdViews.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

// Must be owned by a shared_ptr, as the handle's constructor ensures: the posted tasks take their
// references from it.
struct InterstitialAd::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(std::string unitId) : unitId(std::move(unitId)) {}

  void LoadAd();
  void Loaded(uint64_t load, AdCreative creative);
  void Show();
  void BuildOverlay(const AdCreative& creative);
  void CloseOverlay();
  void Destroy();
  void RemoveOverlay();

  const std::string unitId;
  AdEvent<InterstitialAd> closed;

  mutable std::mutex mutex;  // guards state, load and creative
  State state = State::New;
  uint64_t load = 0;  // counts LoadAd calls, so an earlier load that ends late is ignored
  std::optional<AdCreative> creative;

  Ref<SceneObject> overlay;  // main thread only
};

void InterstitialAd::Impl::LoadAd() {
  uint64_t thisLoad = 0;
  {
    std::lock_guard lock(mutex);
    if (state != State::New && state != State::Loading && state != State::Loaded) {
      return;
    }
    state = State::Loading;
    creative.reset();
    // After two calls the count is 2, so the result carrying 1 no longer matches in Loaded and is
    // dropped.
    thisLoad = ++load;
  }
  std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current();
  if (!backend) {
    Log::Warning("InterstitialAd: LoadAd before MobileAds.Initialize; no ad will load");
    // The state stays Loading, from which a LoadAd after Initialize is still accepted.
    return;
  }
  // A weak reference, so a pending load does not keep alive an ad whose handles are all gone.
  std::weak_ptr<Impl> weak = weak_from_this();
  backend->Load([weak, thisLoad](AdCreative loaded) {
    if (auto self = weak.lock()) {
      self->Loaded(thisLoad, std::move(loaded));
    }
  });
}

void InterstitialAd::Impl::Loaded(uint64_t thisLoad, AdCreative loaded) {
  std::lock_guard lock(mutex);
  if (state == State::Loading && load == thisLoad) {
    creative = std::move(loaded);
    state = State::Loaded;
  }
}

void InterstitialAd::Impl::Show() {
  std::optional<AdCreative> shown;
  {
    std::lock_guard lock(mutex);
    if (state != State::Loaded) {
      return;
    }
    // Set before the overlay exists, so a second Show finds the ad no longer Loaded and posts
    // nothing.
    state = State::Showing;
    shown = creative;
  }
  std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current();
  // The task holds the ad until the overlay is up; the overlay then holds it until closed.
  if (!backend || !backend->OnMainThread([self = shared_from_this(), shown] { self->BuildOverlay(*shown); })) {
    Log::Warning("InterstitialAd: Show with no ad backend or runtime running; nothing is shown");
  }
}

void InterstitialAd::Impl::BuildOverlay(const AdCreative& shown) {
  {
    std::lock_guard lock(mutex);
    if (state != State::Showing) {
      return;  // destroyed before the main thread got to it
    }
  }
  overlay = HouseAdViews::BuildInterstitial(shown, [self = shared_from_this()] { self->CloseOverlay(); });
}

void InterstitialAd::Impl::CloseOverlay() {
  RemoveOverlay();
  {
    std::lock_guard lock(mutex);
    // Destroy came first: the overlay is gone, but the ad stays Destroyed and no event is raised.
    if (state != State::Showing) {
      return;
    }
    state = State::Closed;
    creative.reset();
  }
  std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current();
  if (backend) {
    backend->OnAdThread([self = shared_from_this()] {
      // Listeners get a handle to this same ad, which they may copy to keep it.
      InterstitialAd sender(self);
      self->closed.Raise(sender, AdEventArgs{});
    });
  }
}

void InterstitialAd::Impl::Destroy() {
  State previous;
  {
    std::lock_guard lock(mutex);
    // The old state is taken in the same step, so a second Destroy sees Destroyed and posts no
    // removal.
    previous = std::exchange(state, State::Destroyed);
    creative.reset();
  }
  std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current();
  if (previous == State::Showing && backend) {
    // Both tasks run on the main thread, so this cannot cut into BuildOverlay. If the overlay is
    // not built yet, BuildOverlay will find the ad Destroyed and stop.
    backend->OnMainThread([self = shared_from_this()] { self->RemoveOverlay(); });
  }
}

void InterstitialAd::Impl::RemoveOverlay() {
  if (SceneObject* object = overlay.get()) {
    SceneObject::Destroy(*object);
  }
  overlay.Reset();
}

InterstitialAd::InterstitialAd(std::string adUnitId) : _impl(std::make_shared<Impl>(std::move(adUnitId))) {}

void InterstitialAd::LoadAd(const AdRequest&) { _impl->LoadAd(); }

// Only a snapshot: another thread may show or destroy the ad right after, so Show checks again
// itself.
bool InterstitialAd::IsLoaded() const { return state() == State::Loaded; }

void InterstitialAd::Show() { _impl->Show(); }

void InterstitialAd::Destroy() { _impl->Destroy(); }

AdEvent<InterstitialAd>& InterstitialAd::OnAdClosed() const { return _impl->closed; }

InterstitialAd::State InterstitialAd::state() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->state;
}

const std::string& InterstitialAd::adUnitId() const { return _impl->unitId; }

}  // namespace engine
