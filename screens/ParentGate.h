#pragma once
// UXUI::ParentGate: the grown-ups' gate. Before anything leaves the app (LeaveApp) it asks, in
// the app's look, for something a reading adult can do and a small child cannot: "To go on, tap
// the numbers seven, two, five", the three numbers written in words, over a keypad of the ten
// digits in shuffled places. The numbers are three different digits drawn afresh, and the keys
// shuffled again, at every Ask. The right three taps in order close the gate and run what it
// guards; every wrong tap is a wrong try (the entry starts over, a hint says so), and so is a tap
// on the gate that misses every key (a child's random taps mostly do); the third wrong try closes
// the gate with nothing opened. The close button closes it the same way.
//
// It also shows the short message "Couldn't open the page" for kNoticeSeconds when a page could
// not be opened (LeaveApp::OpenURL).
//
// The keys are bound to "ParentGate.OnGateKey" with the digit each shows as its argument, bound
// again at every shuffle, so automation presses the key that shows a digit. Automation reads
// the asked digits from the info log line "ParentGate asks D D D", written when the gate opens.
// Other lines: "ParentGate passed", "ParentGate wrong try N of 3", "ParentGate closed".
//
// Reusable: any screen that needs a grown-up (a settings screen) calls Ask with what follows.
// While it exists it is the gate of LeaveApp. Its texts follow the app controller's language at
// each Ask. Main thread only.

#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "services/LeaveApp.h"

namespace UXUI {

class ParentGate : public engine::Behaviour, public LeaveApp::Gate, public engine::IPointerClickHandler {
 public:
  static constexpr int kAskedDigits = 3;
  static constexpr int kTries = 3;
  static constexpr int kKeys = 10;
  static constexpr float kNoticeSeconds = 3;  // how long the message stays
  static constexpr const char* kOpenFailedEnglish = "Couldn't open the page";
  static constexpr const char* kOpenFailedKorean = "페이지를 열 수 없어요";

  // Set by the scene builder (ParentGateBuilder).
  engine::Ref<engine::SceneObject> _gatePopup;  // the dimmed gate with its panel; hidden when closed
  engine::Ref<engine::Text> _questionText;      // "To go on, tap the numbers ..."
  engine::Ref<engine::Text> _hintText;          // empty, or the wrong-try hint
  std::array<engine::Ref<engine::Button>, kKeys> _keys;   // the keypad, in its places
  std::array<engine::Ref<engine::Text>, kKeys> _keyTexts;  // the digit drawn on each key
  engine::Ref<engine::SceneObject> _notice;     // the short message's band; hidden when none
  engine::Ref<engine::Text> _noticeText;

  // LeaveApp::Gate. Opens the gate with fresh numbers and keys; `go` runs once on the right
  // answer. A gate that is open already drops what it guarded and asks afresh.
  void Ask(std::function<void()> go) override;
  void ShowOpenFailed() override;

  // Handlers bound to the gate's buttons.
  void OnGateKey(std::string_view digit);  // "0" .. "9"
  void OnGateClose();
  // A tap on the gate's panel or its dimmed surround, off the keys and the close button (they
  // take their own taps; this object is the gate's root, so such taps bubble up to it).
  void OnPointerClick(engine::PointerEventData& eventData) override;

  // Closes an open gate; what it guarded is dropped.
  void Close();
  bool IsOpen() const;
  // The digits asked last, in order.
  const std::array<int, kAskedDigits>& asked() const { return _asked; }

  // The question in words for `digits`, in English or Korean.
  static std::string Question(const std::array<int, kAskedDigits>& digits, bool korean);

 protected:
  void Awake() override;
  void Update() override;
  // The notice's hiding time; nothing else of the gate needs a frame of its own.
  double NextUpdateIn() const override { return _noticeLeft > 0 ? _noticeLeft : kNoFrameNeeded; }
  void OnDestroy() override;

 private:
  void Draw();
  void PlaceKeys();
  void WrongTry();
  void Finish(const char* line);

  std::mt19937 _random;
  std::array<int, kAskedDigits> _asked{};
  int _entered = 0;     // right digits tapped so far
  int _wrongTries = 0;
  std::function<void()> _go;
  float _noticeLeft = 0;  // seconds the message still shows
};

}  // namespace UXUI
