/*
 * Wakes the windowed overlay, dresses its bars and back button, and turns the download popup's
 * text into an app index. Awake copies the list's choice into the shared current number and the
 * title, then hands a random look to ApplyLook.
 */
#include "screens/BaseContentsUI.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "screens/ScreenUtil.h"
#include "services/AdsControl.h"
#include "video/VideoPlayerController.h"

namespace UXUI {

namespace {

void SetSprite(const engine::Ref<engine::Image>& image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (engine::Image* target = image.get()) {
    target->SetSprite(sprite);
  }
}

}  // namespace

void BaseContentsUI::Awake() {
  uxui = engine::FindObjectOfType<UIVideoComponent>();
  AwakeCommon();
  ScreenUtil::SetActive(SelectListObj, true);
  AdsControl* ads = ScreenUtil::Ads("BaseContentsUI");
  if (ads) {
    ads->bSelectListPopup = true;
  }
  engine::Log::Info("BaseContentsUI Awake!!!!");
  // Without an AdsControl the number falls back to -1, as before a first choice.
  int32_t chosen = ads ? ads->selectListNumber : -1;
  UXManager::VideoPlayerController::_curVideoNumber = chosen;
  setVideoTitleText(chosen);
  // The upper bound is exclusive, so this draws 0 or 1.
  UINumber = engine::Random::Range(0, 2);
  ApplyLook(UINumber);
}

void BaseContentsUI::ApplyLook(int32_t look) {
  switch (look) {
    case 0:
      SetSprite(TopUI, TopUI_1);
      SetSprite(BottomUI, BottomUI_1);
      break;
    case 1:
      SetSprite(TopUI, TopUI_2);
      SetSprite(BottomUI, BottomUI_2);
      break;
    case 2:
      SetSprite(TopUI, TopUI_3);
      SetSprite(BottomUI, BottomUI_3);
      // Skips the sprite lookup below, so the back button keeps its picture.
      return;
    default:
      engine::Log::Error("BaseContentsUI: there is no look " + std::to_string(look));
      return;
  }
  // Only 0 and 1 get here, so the cast cannot wrap a negative look.
  auto entry = static_cast<size_t>(look);
  if (entry < spriteBackBtn.size()) {
    SetSprite(ExitBtn, spriteBackBtn[entry]);
  } else {
    engine::Log::Error("BaseContentsUI: spriteBackBtn has no entry " + std::to_string(look));
  }
}

void BaseContentsUI::OnDLPopupClr() { ScreenUtil::SetActive(DL_Popup, false); }

void BaseContentsUI::OnDLPopupDownload(std::string_view num) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(num.data(), num.data() + num.size(), value);
  // The end check refuses trailing characters: "12a" parses as 12 but stops at the "a". "-1"
  // passes and, being non-zero, picks the second app.
  if (error != std::errc() || end != num.data() + num.size() || num.empty()) {
    engine::Log::Error("OnDLPopupDownload: \"" + std::string(num) + "\" is not a decimal number");
    return;
  }
  OpenPromotedApp(value);
}

}  // namespace UXUI
