#include "engine/ads/BannerView.h"

#include <mutex>
#include <optional>

#include "engine/ads/HouseAdBackend.h"
#include "engine/ads/HouseAdViews.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

struct BannerView::Impl : std::enable_shared_from_this<Impl> {
  Impl(std::string unitId, AdSize size, AdPosition position)
      : unitId(std::move(unitId)), size(size), position(position) {}

  void LoadAd();
  void Loaded(uint64_t load, AdCreative creative);
  void SetVisible(bool on);
  // Posts a Sync to the main thread.
  void RequestSync();
  // Main thread: makes the strip match the state.
  void Sync();

  const std::string unitId;
  const AdSize size;
  const AdPosition position;

  mutable std::mutex mutex;  // guards everything below down to the main-thread fields
  bool visible = true;
  bool destroyed = false;
  uint64_t load = 0;     // counts LoadAd calls, so an earlier load that ends late is ignored
  uint64_t version = 0;  // counts finished loads; the strip is rebuilt for a newer one
  std::optional<AdCreative> creative;

  // Main thread only.
  Ref<SceneObject> strip;
  uint64_t stripVersion = 0;
};

void BannerView::Impl::LoadAd() {
  uint64_t thisLoad = 0;
  {
    std::lock_guard lock(mutex);
    if (destroyed) {
      return;
    }
    thisLoad = ++load;
  }
  std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current();
  if (!backend) {
    Log::Warning("BannerView: LoadAd before MobileAds.Initialize; no ad will load");
    return;
  }
  std::weak_ptr<Impl> weak = weak_from_this();
  backend->Load([weak, thisLoad](AdCreative loaded) {
    if (auto self = weak.lock()) {
      self->Loaded(thisLoad, std::move(loaded));
    }
  });
}

void BannerView::Impl::Loaded(uint64_t thisLoad, AdCreative loaded) {
  {
    std::lock_guard lock(mutex);
    if (destroyed || thisLoad != load) {
      return;
    }
    creative = std::move(loaded);
    ++version;
  }
  RequestSync();
}

void BannerView::Impl::SetVisible(bool on) {
  {
    std::lock_guard lock(mutex);
    visible = on;
  }
  RequestSync();
}

void BannerView::Impl::RequestSync() {
  if (std::shared_ptr<HouseAdBackend> backend = HouseAdBackend::Current()) {
    // Holds the banner until the strip matches, so a Destroy followed by letting go of the
    // handle still takes the strip off the screen.
    backend->OnMainThread([self = shared_from_this()] { self->Sync(); });
  }
}

void BannerView::Impl::Sync() {
  std::optional<AdCreative> shown;
  bool on = false;
  bool gone = false;
  uint64_t current = 0;
  {
    std::lock_guard lock(mutex);
    shown = creative;
    on = visible;
    gone = destroyed;
    current = version;
  }
  SceneObject* object = strip.get();
  if (object && (gone || stripVersion != current)) {
    SceneObject::Destroy(*object);
    strip.Reset();
    object = nullptr;
  }
  if (!object && !gone && shown) {
    object = &HouseAdViews::BuildBanner(*shown, size, position);
    strip = object;
    stripVersion = current;
  }
  if (object) {
    object->SetActive(on);
  }
}

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : _impl(std::make_shared<Impl>(std::move(adUnitId), size, position)) {}

void BannerView::LoadAd(const AdRequest&) { _impl->LoadAd(); }

void BannerView::Show() { _impl->SetVisible(true); }

void BannerView::Hide() { _impl->SetVisible(false); }

void BannerView::Destroy() {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->destroyed = true;
    _impl->creative.reset();
  }
  _impl->RequestSync();
}

bool BannerView::IsLoaded() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->creative.has_value();
}

bool BannerView::visible() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->visible;
}

const std::string& BannerView::adUnitId() const { return _impl->unitId; }

AdSize BannerView::size() const { return _impl->size; }

AdPosition BannerView::position() const { return _impl->position; }

}  // namespace engine
