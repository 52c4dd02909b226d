/*
 * Finds the objects of the running scene that the screens need, and answers nullptr, false or a
 * default where one is missing. Background() remembers its last find, and PopupOpen() and
 * ActiveOverlay() build on it; the overlays and the gate are searched for at each call.
 * WholeNumber() stands apart: it parses stored text and touches no scene state.
 */
#include "screens/ScreenUtil.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/ParentGate.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"
#include "services/LeaveApp.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

// Asked several times a frame (the player's controls follow the window every frame), and the
// search walks every component of the world: the one found is kept while it is alive, active and
// not being destroyed. The player's scene makes one background.
VideoPlayerBackground* ScreenUtil::Background() {
  static engine::Ref<VideoPlayerBackground> found;  // main thread only
  VideoPlayerBackground* background = found.get();
  if (background && !background->destroyPending() && background->sceneObject().activeInHierarchy()) {
    return background;
  }
  background = engine::FindObjectOfType<VideoPlayerBackground>();
  // A failed search stores nullptr, so the next call searches again and finds a background made
  // later.
  found.Reset(background);
  return background;
}

bool ScreenUtil::PopupOpen() {
  VideoPlayerBackground* background = Background();
  return background && (background->getADPopup() || background->getExitPopup());
}

ContentsOverlay* ScreenUtil::ActiveOverlay() {
  VideoPlayerBackground* background = Background();
  // Without a background the layout counts as not full, and BaseContentsUI is looked for.
  if (background && background->getFull()) {
    return engine::FindObjectOfType<BaseContentsUIFull>();
  }
  return engine::FindObjectOfType<BaseContentsUI>();
}

bool ScreenUtil::ListShown() {
  AdsControl* ads = AdsControl::Instance();
  return ads && ads->bSelectListPopup;
}

bool ScreenUtil::EpisodePaused() {
  // CheckInstance: asking Instance() would make a player just to learn that nothing plays.
  return !ListShown() && UXManager::VideoPlayerManager::CheckInstance() &&
         UXManager::VideoPlayerManager::Instance()->IsPaused();
}

AdsControl* ScreenUtil::Ads(const char* who) {
  AdsControl* ads = AdsControl::Instance();
  if (!ads) {
    engine::Log::Error(std::string(who) + ": there is no AdsControl");
  }
  return ads;
}

int32_t ScreenUtil::LanguageCode() {
  AdsControl* ads = AdsControl::Instance();
  return ads ? static_cast<int32_t>(ads->sl) : EpisodeCatalogue::kEnglish;
}

void ScreenUtil::SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (engine::SceneObject* target = object.get()) {
    target->SetActive(active);
  }
}

bool ScreenUtil::IsActive(const engine::Ref<engine::SceneObject>& object) {
  engine::SceneObject* target = object.get();
  return target && target->activeInHierarchy();
}

void ScreenUtil::OpenURL(const std::string& url) { (void)LeaveApp::OpenURL(url); }

void ScreenUtil::CloseParentGate() {
  if (ParentGate* gate = engine::FindObjectOfType<ParentGate>()) {
    gate->Close();
  }
}

std::optional<int64_t> ScreenUtil::WholeNumber(std::string_view text, size_t maxDigits) {
  // The cap of 18 digits holds whatever `maxDigits` says: eighteen nines still fit in int64_t, so
  // the conversion below cannot overflow and its result needs no check. The digit test is needed
  // because from_chars accepts a minus sign and stops quietly at the first other character,
  // reading "12a" as 12. Leading zeros pass: "007" is 7.
  if (text.empty() || text.size() > std::min<size_t>(maxDigits, 18) ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

void ScreenUtil::AskGate(std::function<void()> go) {
  // With no gate in the scene `go` is dropped, not run, so what it guards stays shut.
  if (ParentGate* gate = engine::FindObjectOfType<ParentGate>()) {
    gate->Ask(std::move(go));
  }
}

}  // namespace UXUI
