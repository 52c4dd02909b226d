#pragma once
// UXUI::ScreenUtil: the small lookups every screen of the play scene makes: the scene's
// VideoPlayerBackground (its flags), the app controller, the language of the texts, and showing
// or hiding a scene reference that may be unset. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace UXUI {

class AdsControl;
class ContentsOverlay;
class VideoPlayerBackground;

class ScreenUtil {
 public:
  ScreenUtil() = delete;

  // Main thread only. The scene's background, looked up by type now; nullptr when none.
  static VideoPlayerBackground* Background();
  // Main thread only. The guard rule: true while the sibling-app popup (or an episode change)
  // or the exit question is open. False when the scene has no background.
  static bool PopupOpen();
  // Main thread only. The overlay of the active layout (the background's _bFull); nullptr when
  // the scene has none.
  static ContentsOverlay* ActiveOverlay();
  // Main thread only. Whether the list is shown (the app controller's bSelectListPopup).
  static bool ListShown();
  // Main thread only. Whether the player shows a paused episode: the list is not shown and the
  // video player holds a prepared video that does not play.
  static bool EpisodePaused();
  // Main thread only. The app controller; nullptr (and an error naming `who`) when none exists.
  static AdsControl* Ads(const char* who);
  // Main thread only. The app controller's language code; English when there is no controller.
  static int32_t LanguageCode();
  // Any thread. A stored whole number: 1 to `maxDigits` decimal digits and nothing else (no
  // sign, no spaces); none for anything else.
  static std::optional<int64_t> WholeNumber(std::string_view text, size_t maxDigits = 12);
  // Main thread only. Asks the scene's grown-ups' gate; on its pass runs `go` with `owner`, if
  // that still exists. Nothing when the scene has no gate.
  template <class T>
  static void AskGrownUp(T& owner, std::function<void(T&)> go) {
    engine::Ref<T> self(owner);
    AskGate([self, go = std::move(go)] {
      if (T* target = self.get()) {
        go(*target);
      }
    });
  }
  static void AskGate(std::function<void()> go);
  // Main thread only. Shows or hides `object`; an unset reference is left alone.
  static void SetActive(const engine::Ref<engine::SceneObject>& object, bool active);
  // Main thread only. Whether `object` is set and active in the hierarchy.
  static bool IsActive(const engine::Ref<engine::SceneObject>& object);
  // Main thread only. Hands `url` to the system's URL opener; a failure is logged there and
  // shown as a short message (LeaveApp::OpenURL). Callers pass the grown-ups' gate first.
  static void OpenURL(const std::string& url);
  // Main thread only. Closes the scene's grown-ups' gate if it is open; what it guarded stays
  // unopened.
  static void CloseParentGate();
};

}  // namespace UXUI
