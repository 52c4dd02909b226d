#pragma once
// UXUI::UIVideoPlayerScroll: the player's seek bar. It sits on the object of a Slider and takes
// that object's press, drag and release: each moves playback to the touched point of the bar's
// track image and restarts the windowed overlay's display time, so the controls stay while the
// finger moves. Every frame the slider is set, silently, from the player's position (so the bar
// follows the seeks, not the finger, and setting it never seeks).
//
// Progress is the fraction 0 (start) to 1 (end) of the episode's frames; before a video is
// prepared (no frames) the bar shows 0.
//
// Set by the scene builder: `_image`, the track image whose rectangle maps touches to progress.
// Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "foundation/ComponentMembers.h"
#include "video/VideoPlayerManager.h"

namespace UXUI {

class BaseContentsUI;
class BaseContentsUIFull;

class UIVideoPlayerScroll : public engine::Behaviour,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IDragHandler {
 public:
  // Set by the scene builder.
  engine::Ref<engine::Image> _image;

  void OnPointerDown(engine::PointerEventData& eventData) override { TrySkip(eventData); }
  void OnPointerUp(engine::PointerEventData& eventData) override { TrySkip(eventData); }
  void OnDrag(engine::PointerEventData& eventData) override { TrySkip(eventData); }
  // The bar follows the finger from its first movement.
  bool useDragThreshold() const override { return false; }

  // Seeks to the point of the track under the pointer and restarts the windowed display time;
  // a point that cannot be mapped onto the track does nothing.
  void TrySkip(const engine::PointerEventData& eventData);
  // Seeks to `pct` of the episode (the manager clamps it to 0..1).
  void SkipToPercent(float pct);

  UX_MEMBERS(UIVideoPlayerScroll, void, UX_FIELD(_image));

 protected:
  void Awake() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the playing video, whose frames come anyway

 private:
  engine::Ref<UXManager::VideoPlayerManager> _videoPlayer;
  engine::Ref<engine::Slider> _slider;
  engine::Ref<BaseContentsUI> _baseContentsUI;
  engine::Ref<BaseContentsUIFull> _baseContentsUIFull;
};

}  // namespace UXUI
