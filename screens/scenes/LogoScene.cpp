#include "screens/scenes/LogoScene.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/media/MediaLoaders.h"
#include "engine/media/VideoClip.h"
#include "engine/media/VideoPlayer.h"
#include "screens/EpisodeCatalogue.h"
#include "screens/Intro.h"
#include "screens/Intro_2.h"
#include "screens/scenes/LogoFailureSkip.h"
#include "screens/scenes/RawImageVideoOutput.h"
#include "screens/scenes/SceneArt.h"
#include "screens/scenes/UiBuilder.h"

namespace UXUI {

namespace {

// The canvas with the logo picture, and the logo component `IntroType` on its own object.
template <class IntroType>
void BuildLogo(const char* clipPath) {
  SceneArt art;
  UiBuilder ui(art);
  engine::SceneObject& canvas = ui.Canvas("Canvas", 0);
  engine::SceneObject& picture = ui.Rect(LogoIntro::kVideoPlayerObject, canvas, Box::Fill());
  auto& rawImage = picture.AddComponent<engine::RawImage>();
  rawImage.SetColor(engine::Color::Black());  // until the first picture
  rawImage.SetRaycastTarget(false);

  auto& player = picture.AddComponent<engine::VideoPlayer>();
  player.playOnAwake = false;  // the logo component starts it
  player.SetClip(engine::Resources::Load<engine::VideoClip>(clipPath));
  auto& output = picture.AddComponent<RawImageVideoOutput>();
  output.player = player;
  output.rawImage = rawImage;

  engine::SceneObject& logo = engine::SceneObject::Create("Logo");
  logo.AddComponent<IntroType>();
  auto& skip = logo.AddComponent<LogoFailureSkip>();
  skip.player = player;
  skip.nextScene = IntroType::kNextScene;
}

}  // namespace

// The list's pictures decode and its clips are probed on the thread pool while the logos play,
// so that building the list after them does not hold the last logo frame on screen, and a tap
// on an entry finds its clip probed.
void LogoScene::BuildFirst(engine::Scene&) {
  SceneArt::Prefetch();
  std::vector<std::string> clips;
  for (int32_t number = EpisodeCatalogue::kTrailer; number <= EpisodeCatalogue::kMovie; ++number) {
    clips.push_back(EpisodeCatalogue::ClipPath(number));
  }
  engine::PrefetchVideoClips(clips);
  BuildLogo<Intro>(kFirstClip);
}

void LogoScene::BuildSecond(engine::Scene&) { BuildLogo<Intro_2>(kSecondClip); }

}  // namespace UXUI
