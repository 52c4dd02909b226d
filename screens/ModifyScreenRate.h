#pragma once
// UXUI::ModifyScreenRate: the episode list screen. Fifteen entries side by side in a horizontally
// scrolling content area, in catalogue order (the trailer, the 13 episodes, the movie).
//
// At creation it fits the header artwork (a logo and two characters) to screens wider than 5:3,
// starts the characters' two-frame animation (a change every 0.5 s), labels the entries and
// records where the content and the scroll indicator start. Every frame the indicator moves
// 0.43 units right for every unit the content scrolls left. When the screen's size changes (a
// window resized), the header is fitted again from its own layout and the content's and the
// indicator's starting places are taken again, as if the list had been made on that screen.
//
// A tap on an entry (OnListClick with its number) records the choice in the app controller
// (selectListNumber), marks that entry's "play" child and asks the overlay of the layout shown
// now (the app controller's bCurScreen) to start it. Showing and hiding the list is the
// overlays' work.
//
// Each entry object has four direct children found by name: texts "title_1" (series title),
// "title_2" (entry title), "text_vod" (number label) and the object "play" (the marker).
//
// Set by the scene builder: the fields under "Set by the scene builder"; objList holds exactly
// 15 entries. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "foundation/ComponentMembers.h"
#include "screens/EpisodeCatalogue.h"

namespace UXUI {

class BaseContentsUI;
class BaseContentsUIFull;

class ModifyScreenRate : public engine::Behaviour {
 public:
  static constexpr const char* kSeriesTitle = "Tovik Moor";
  static constexpr const char* kMovieSeriesTitle = "Tovik Moor Movie";
  // Screens wider than this (width / height) get the header fitted.
  static constexpr float kBaseAspect = 1.6666666f;
  // Units the indicator moves per unit the content scrolls.
  static constexpr float kIndicatorRate = 0.43f;
  static constexpr double kAnimationSeconds = 0.5;

  // Set by the scene builder.
  engine::Ref<engine::SceneObject> logo;
  engine::Ref<engine::SceneObject> red;
  engine::Ref<engine::SceneObject> yellow;
  engine::Ref<engine::Image> img_red;
  engine::Ref<engine::Image> img_yellow;
  std::vector<std::shared_ptr<engine::Sprite>> char_Sprite;  // [0], [1] red; [2], [3] yellow
  std::array<engine::Ref<engine::SceneObject>, EpisodeCatalogue::kCount> objList;
  engine::Ref<engine::SceneObject> objContent;
  engine::Ref<engine::SceneObject> smallScroll;

  // The list screen created last; nullptr before.
  static ModifyScreenRate* Instance() { return _instance.get(); }

  // An entry's button: `listID` is its list number in decimal, "0" to "14". Anything else is
  // refused (logged) before anything changes.
  void OnListClick(std::string_view listID);
  void OnListClick(int32_t listID);
  // Shows the play marker on entry `number` alone (the episode playing; a step moves it too).
  void MarkPlaying(int32_t number);

  // State, for the scene and for checks.
  int32_t aniFrame = 0;         // animation frame shown, 0 or 1
  float conPosX = 0;            // content's x at creation, truncated toward zero
  float barPosX = 0;            // indicator's x at creation, truncated toward zero
  int32_t curListNumber = -1;   // list number of the entry tapped last
  engine::Ref<BaseContentsUI> uxBase;
  engine::Ref<BaseContentsUIFull> uxBaseFull;

  UX_MEMBERS(ModifyScreenRate, void, UX_FIELD(logo), UX_FIELD(red), UX_FIELD(yellow), UX_FIELD(img_red),
             UX_FIELD(img_yellow), UX_FIELD(char_Sprite), UX_FIELD(objList), UX_FIELD(objContent),
             UX_FIELD(smallScroll), UX_FIELD(aniFrame), UX_FIELD(conPosX), UX_FIELD(barPosX),
             UX_FIELD(curListNumber), UX_FIELD(uxBase), UX_FIELD(uxBaseFull));

 protected:
  void Awake() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // follows the screen size and the list's position

 private:
  // An object's own place in its parent, kept to lay it out again on another screen.
  struct Place {
    engine::Ref<engine::SceneObject> object;
    engine::Vector3 localPosition;
    engine::Vector2 anchoredPosition;  // for a UI object, whose layout follows its parent's size
    engine::Vector3 localScale;
  };

  static Place Record(const engine::Ref<engine::SceneObject>& object);
  static void Restore(const Place& place);
  void FitHeader();
  void RecordScrollStart();
  void Refit();
  static engine::Vector2 ScreenSize();
  void LabelEntries();
  void LabelEntry(int32_t number, engine::SceneObject& entry);
  void ShowFrame(int32_t frame);
  engine::Routine AnimateCharacters();

  // Before any fit or scrolling: the header (logo, red, yellow), the content, the indicator.
  std::array<Place, 3> _header;
  Place _content;
  Place _indicator;
  engine::Vector2 _fittedFor{0, 0};  // screen pixels the list was laid out for last

  static inline engine::Ref<ModifyScreenRate> _instance;
};

}  // namespace UXUI
