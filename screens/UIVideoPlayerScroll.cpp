/*
 * Converts between the player's frame position and the bar in both directions: each update turns
 * the current frame into the slider's value, and a touch becomes a fraction of the track that is
 * sent to the player as a seek. The touch path leaves the slider alone, so the bar moves once the
 * player reports another frame.
 */
#include "screens/UIVideoPlayerScroll.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/RectTransformUtility.h"
#include "screens/BaseContentsUI.h"
#include "screens/BaseContentsUIFull.h"

namespace UXUI {

void UIVideoPlayerScroll::Awake() {
  _videoPlayer = UXManager::VideoPlayerManager::Instance();
  _slider = GetComponent<engine::Slider>();
  _baseContentsUI = engine::FindObjectOfType<BaseContentsUI>();
  _baseContentsUIFull = engine::FindObjectOfType<BaseContentsUIFull>();
}

void UIVideoPlayerScroll::Update() {
  UXManager::VideoPlayerManager* manager = _videoPlayer.get();
  engine::Slider* slider = _slider.get();
  if (!manager || !slider) {
    return;
  }
  uint64_t total = manager->GetTotalFrames();
  int64_t frame = std::max<int64_t>(manager->GetCurrentFrame(), 0);  // -1 before the first frame
  // Frame 450 of 1800 gives 0.25; the zero test avoids a division by zero.
  float progress = total == 0 ? 0.0f : static_cast<float>(frame) / static_cast<float>(total);
  slider->SetValueWithoutNotify(progress);
}

void UIVideoPlayerScroll::TrySkip(const engine::PointerEventData& eventData) {
  engine::Image* image = _image.get();
  if (!image) {
    return;
  }
  const engine::RectTransform& rect = image->rectTransform();
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, eventData.position, nullptr, local)) {
    return;
  }
  engine::Rect track = rect.rect();
  // On a track from x = -400 to 400, a touch at local x 200 gives 600 / 800 = 0.75. A drag past
  // either end holds at 0 or 1.
  float fraction = track.width > 0 ? std::clamp((local.x - track.xMin()) / track.width, 0.0f, 1.0f) : 0.0f;
  SkipToPercent(fraction);
  if (BaseContentsUI* overlay = _baseContentsUI.get()) {
    overlay->ResetDisplayTime(false);
  }
}

void UIVideoPlayerScroll::SkipToPercent(float pct) {
  if (UXManager::VideoPlayerManager* manager = _videoPlayer.get()) {
    manager->Seek(pct);
  }
}

}  // namespace UXUI
