// Where each episode was left, as the viewer meets it in the play scene: an episode left part way
// starts again 2 s before that place after the app has started anew (the preference file read
// afresh), one left near or after its end starts from the beginning, its card shows how far it
// got and, once played to its end, the watched mark; a damaged value of one entry leaves the
// others alone. The picture on the screen tells where playback is: every frame of the clips
// carries its number (5 frames a second).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/app/SceneFixture.h"
#include "app/core/DesktopKeys.h"
#include "engine/core/Transform.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "support/media/TestClips.h"
#include "video/VideoPlayerManager.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

constexpr int kFps = 5;
constexpr int kSeconds = 30;
constexpr double kStep = 1.0 / kFps;

class ResumeTest : public SceneTest {
 protected:
  ResumeTest() {
    // The desktop keys, as the app adds them: End goes to the end of the episode.
    engine::SceneObject& keys = engine::SceneObject::Create("DesktopKeys");
    keys.AddComponent<app::DesktopKeys>();
    keys.SetKeepAcrossScenes();
    media_test::ClipSpec shape;
    shape.frameRate = kFps;
    shape.frames = kSeconds * kFps;
    shape.keyframeInterval = kFps;
    for (int number = 1; number <= 4; ++number) {
      PackageClip(media_test::SharedClip(shape), "Sample/tovik_" + std::to_string(number));
    }
  }

  std::filesystem::path PrefsFile() { return temp / "data" / "prefs.json"; }

  // A new start of the app: the preference file is read afresh and the play scene built again.
  void Restart() {
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::Open(PrefsFile());
    Load("PlayScene");
  }
  // The app's first start on a preference file that holds `json`.
  void StartOn(const std::string& json) {
    std::filesystem::create_directories(PrefsFile().parent_path());
    std::ofstream(PrefsFile()) << json;
    Restart();
  }

  // Presses the card of entry `number` and waits until its picture shows.
  void Pick(int number) {
    Click("ModifyScreenRate.OnListClick", std::to_string(number));
    ASSERT_TRUE(WaitUntilPlaying());
    ASSERT_TRUE(RunUntil([&] { return ShownFrame() >= 0; }, 0.0));
  }
  // The frame number the player's picture shows; -1 when it shows none.
  int ShownFrame() {
    auto* picture = Obj("Picture").GetComponent<engine::RawImage>();
    auto texture = picture ? picture->texture() : nullptr;
    return texture ? media_test::ReadFrameNumber(*texture) : -1;
  }
  void Play(double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * kFps + 0.5); ++frame) {
      Frame({}, kStep);
    }
  }

  // The stored text of `key` in the preference file, as another program would read it.
  std::optional<std::string> Stored(const std::string& key) {
    std::ifstream in(PrefsFile());
    nlohmann::json document = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    if (!document.is_object() || !document.contains(key) || !document[key].is_string()) {
      return std::nullopt;
    }
    return document[key].get<std::string>();
  }

  engine::SceneObject& CardChild(int number, const char* child) {
    return Obj("Entry_" + std::to_string(number)).transform().Find(child)->sceneObject();
  }
  bool CardShows(int number, const char* child) { return CardChild(number, child).activeInHierarchy(); }
  // The part of the card's progress bar that is filled, 0..1.
  float CardProgress(int number) {
    engine::Transform* fill = CardChild(number, "progress").transform().Find("progress_fill");
    return fill ? static_cast<engine::RectTransform*>(fill)->anchorMax().x : -1.0f;
  }
};

TEST_F(ResumeTest, AnEpisodeLeftPartWayStartsTwoSecondsEarlierAfterARestartAndItsCardShowsHowFar) {
  Load("PlayScene");
  EXPECT_FALSE(CardShows(2, "progress")) << "an entry never played shows no bar";
  Pick(2);
  EXPECT_LE(ShownFrame(), 1) << "the first time from the beginning";
  Play(12);
  BackKey();
  ASSERT_TRUE(Shown("SelectList"));
  // Kept as "<position ms>/<length ms>" under resume_2, beside the launch flag.
  std::optional<std::string> kept = Stored("resume_2");
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->ends_with("/30000")) << *kept;
  int keptMs = std::stoi(kept->substr(0, kept->find('/')));
  EXPECT_NEAR(keptMs, 12000, 400);
  EXPECT_TRUE(CardShows(2, "progress"));
  EXPECT_NEAR(CardProgress(2), 0.4f, 0.02f);

  Restart();
  EXPECT_TRUE(CardShows(2, "progress")) << "the bar after a restart";
  EXPECT_NEAR(CardProgress(2), 0.4f, 0.02f);
  EXPECT_FALSE(CardShows(2, "watched"));
  EXPECT_FALSE(CardShows(3, "progress"));
  Pick(2);
  EXPECT_NEAR(ShownFrame(), (keptMs - 2000) * kFps / 1000, 1) << "2 s before where it was left";
}

TEST_F(ResumeTest, WithinTheLastFiveSecondsOrAfterTheEndAnEpisodeStartsFromTheBeginning) {
  struct Case {
    const char* stored;
    int firstFrame;  // where the picked entry starts, in frames
  };
  for (const Case& c : {Case{"24000/30000", 22 * kFps}, Case{"25500/30000", 0}, Case{"29000/30000", 0},
                        Case{"30000/30000", 0}}) {
    SCOPED_TRACE(c.stored);
    StartOn(std::string(R"({"app_start": 1, "resume_1": ")") + c.stored + "\"}");
    Pick(1);
    EXPECT_NEAR(ShownFrame(), c.firstFrame, 1);
    BackKey();
  }
}

TEST_F(ResumeTest, ADamagedOrForeignValueIsIgnoredForThatEntryAlone) {
  StartOn(R"({"app_start": 1, "resume_1": "twelve seconds", "resume_2": 12000, "resume_3": "40000/30000",)"
          R"( "watched_3": "yes", "resume_4": "20000/30000", "watched_4": 1, "last_played": "4",)"
          R"( "resume_5": {"at": 12}, "watched_5": 1.5})");
  for (int number : {1, 2, 3, 5}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(CardShows(number, "progress"));
    EXPECT_FALSE(CardShows(number, "watched"));
  }
  EXPECT_TRUE(CardShows(4, "progress"));
  EXPECT_NEAR(CardProgress(4), 20.0f / 30, 0.02f);
  EXPECT_TRUE(CardShows(4, "watched"));
  Pick(3);
  EXPECT_LE(ShownFrame(), 1);
  BackKey();
  Pick(4);
  EXPECT_NEAR(ShownFrame(), 18 * kFps, 1);
  EXPECT_EQ(Stored("resume_1"), "twelve seconds") << "another entry's value is left as it was";
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("app_start")) << "and so is the launch flag";
}

TEST_F(ResumeTest, AnEpisodePlayedToItsEndIsMarkedWatchedAndStartsAgainFromTheBeginning) {
  Load("PlayScene");
  Pick(3);
  Play(1);
  HoldKey(engine::KeyCode::End);  // to the end: the episode ends and the list comes back
  ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); }));
  EXPECT_TRUE(CardShows(3, "watched"));
  EXPECT_NEAR(CardProgress(3), 1.0f, 0.01f);
  Restart();
  EXPECT_TRUE(CardShows(3, "watched"));
  Pick(3);
  EXPECT_LE(ShownFrame(), 1);
}

// Between the writes every 5 s of playing, a layout switch and a quit (the window closed) keep
// the place at once.
TEST_F(ResumeTest, ALayoutSwitchAndAQuitKeepThePlaceAtOnce) {
  Load("PlayScene");
  Pick(1);
  Play(7);
  Frame({Down({960, 540}), Up({960, 540})});  // a tap on the picture shows the controls
  ASSERT_TRUE(PressPicture("btn_fullscreen_enter"));
  std::optional<std::string> kept = Stored("resume_1");
  ASSERT_TRUE(kept.has_value());
  EXPECT_NEAR(std::stoi(kept->substr(0, kept->find('/'))), 7000, 300);
  Play(1.4);
  runtime.Quit(0);
  Frame();
  kept = Stored("resume_1");
  ASSERT_TRUE(kept.has_value());
  EXPECT_NEAR(std::stoi(kept->substr(0, kept->find('/'))), 8400, 300);
}

TEST_F(ResumeTest, PreviousAndNextStartAnEpisodeWhereItWasLeft) {
  StartOn(R"({"app_start": 1, "resume_2": "15000/30000", "resume_4": "10000/30000"})");
  Pick(3);
  Play(4);
  HoldKey(engine::KeyCode::MediaNext);
  ASSERT_TRUE(RunUntil([&] { return UXManager::VideoPlayerManager::Instance()->IsPlaying() && ShownFrame() >= 0; }, 0.0));
  EXPECT_NEAR(ShownFrame(), 8 * kFps, 1);
  // Entry 3 was kept when 4 started; previous goes back to it 2 s before where it was left.
  std::optional<std::string> three = Stored("resume_3");
  ASSERT_TRUE(three.has_value());
  int threeMs = std::stoi(three->substr(0, three->find('/')));
  EXPECT_NEAR(threeMs, 4000, 400);
  HoldKey(engine::KeyCode::MediaPrevious);
  ASSERT_TRUE(RunUntil([&] { return UXManager::VideoPlayerManager::Instance()->IsPlaying() && ShownFrame() >= 0; }, 0.0));
  EXPECT_NEAR(ShownFrame(), (threeMs - 2000) * kFps / 1000, 1);
}

}  // namespace
}  // namespace scenes_test
