#include "screens/ScreenUtil.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/VideoPlayerBackground.h"
#include "services/AdsControl.h"

namespace UXUI {

VideoPlayerBackground* ScreenUtil::Background() { return engine::FindObjectOfType<VideoPlayerBackground>(); }

bool ScreenUtil::PopupOpen() {
  VideoPlayerBackground* background = Background();
  return background && (background->getADPopup() || background->getExitPopup());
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

void ScreenUtil::OpenURL(const std::string& url) { (void)engine::Application::OpenURL(url); }

}  // namespace UXUI
