/*
 * Runs a logo scene through one flag: Start plays the video and subscribes to its end, CheckOver
 * sets the flag, and Update then loads the scene the derived class names.
 */
#include "screens/LogoIntro.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"

namespace UXUI {

void LogoIntro::Start() {
  videoplayer = engine::SceneObject::Find(kVideoPlayerObject);
  if (!videoplayer) {
    engine::Log::Error("Intro: the scene has no object named \"VideoPlayer\"; the logo does not play");
    return;
  }
  videofile = videoplayer->GetComponent<engine::VideoPlayer>();
  if (!videofile) {
    engine::Log::Error("Intro: the object \"VideoPlayer\" has no video player; the logo does not play");
    return;
  }
  videofile->Play();
  _endReached = videofile->loopPointReached.Subscribe([this](engine::VideoPlayer& vp) { CheckOver(vp); });
}

void LogoIntro::CheckOver(engine::VideoPlayer&) {
  engine::Log::Info("Video Is Over");
  // Only the flag is set here; the load waits for Update, outside the player's event.
  isVideoFinished = true;
}

void LogoIntro::Update() {
  if (isVideoFinished) {
    engine::Runtime::Current().Scenes().LoadScene(NextScene());
  }
}

}  // namespace UXUI
