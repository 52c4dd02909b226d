#pragma once
// UXUI::LogoIntro: what the two logo scenes' components share. At start it plays the video
// player of the scene object named "VideoPlayer" and, on the first frame after that video has
// reached its end (also when it loops), loads the next scene as the only scene. There is no time
// limit and no skip: a logo that cannot play keeps the scene where it is. Intro and Intro_2
// derive from it and name the next scene. Main thread only.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Signal.h"
#include "engine/media/VideoPlayer.h"
#include "foundation/ComponentMembers.h"

namespace UXUI {

class LogoIntro : public engine::Behaviour {
 public:
  static constexpr const char* kVideoPlayerObject = "VideoPlayer";

  // Found at start.
  engine::Ref<engine::SceneObject> videoplayer;
  engine::Ref<engine::VideoPlayer> videofile;
  // True once the logo video has reached its end.
  bool isVideoFinished = false;

  // The video player's end-reached handler; `vp` is not used.
  void CheckOver(engine::VideoPlayer& vp);

  // The scene this one leads to.
  virtual std::string NextScene() const = 0;

  UX_MEMBERS(LogoIntro, void, UX_FIELD(videoplayer), UX_FIELD(videofile), UX_FIELD(isVideoFinished));

 protected:
  LogoIntro() = default;

  void Start() override;
  void Update() override;
  double NextUpdateIn() const override { return kNoFrameNeeded; }  // the end of the logo comes as a player event

 private:
  engine::Subscription _endReached;
};

}  // namespace UXUI
