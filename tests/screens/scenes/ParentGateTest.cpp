// The grown-ups' gate of the play scene, as a parent and a child meet it: every way out of the
// app (a page, another app) waits for the three numbers the gate asks in words, tapped where
// their keys are drawn; wrong taps and the close button open nothing; a page that cannot be
// opened says so; and a child's random taps over the list and the popups open nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <random>
#include <set>

#include "support/app/SceneFixture.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "screens/ParentGate.h"
#include "services/AdsControl.h"
#include "support/media/TestClips.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

using UXUI::ParentGate;

class ParentGateTest : public SceneTest {
 protected:
  // Episodes 3 and 13 last long enough (40 s) for the player to stay up while a test works.
  ParentGateTest() {
    media_test::ClipSpec longClip;
    longClip.frameRate = 5;
    longClip.frames = 200;
    for (const char* episode : {"Sample/tovik_3", "Sample/tovik_13"}) {
      PackageClip(media_test::SharedClip(longClip), episode);
    }
    Load("PlayScene");
  }

  ParentGate& Gate() { return *engine::FindObjectOfType<ParentGate>(); }
  // Starts list entry `number` with a press on its card and waits until it plays.
  void Start(int number) {
    // The wheel brings the row to its end for the last cards, to its start for the others.
    Frame({{engine::PointerEvent::Kind::Scroll, {960, 540}, {0, number > 8 ? -30.0f : 30.0f}}});
    Click("ModifyScreenRate.OnListClick", std::to_string(number));
    ASSERT_TRUE(WaitUntilPlaying());
  }
  // A tap on the picture when the controls have hidden, so they show.
  void ControlsUp() {
    if (!Shown("SmallButtons")) {
      Frame({Down({960, 700}), Up({960, 700})});
      Frame();
    }
  }
  // The digits on the keys, in their places.
  std::vector<std::string> Keypad() {
    std::vector<std::string> digits;
    for (int place = 0; place < ParentGate::kKeys; ++place) {
      digits.push_back(Obj("GateKey" + std::to_string(place)).transform().Find("Digit")->GetComponent<engine::Text>()->text());
    }
    return digits;
  }
  // A digit that is not the next one asked.
  int WrongDigit(int position) { return (Gate().asked()[static_cast<size_t>(position)] + 1) % 10; }
};

// Each way out: the buttons pressed (or the controller's call), and what it opens once the gate
// is answered (a URL, or an app launched).
struct Press {
  std::string handler;
  std::optional<std::string> argument;
};
struct WayOut {
  const char* name;
  std::vector<Press> presses;
  std::function<void()> call;  // when no button leads there
  std::string url;             // empty: an app is launched instead
  std::string launched;        // its package
};

TEST_F(ParentGateTest, EveryWayOutWaitsForTheRightNumbersAndThenOpensOnce) {
  apps.Install("com.Tovikmooreng.du03");  // the second promoted app: launched, not its store page
  const std::string store = "https://play.google.com/store/apps/";
  const std::vector<WayOut> ways{
      {"channel", {{"UIVideoComponent.onChannelURL", {}}}, {},
       "https://www.youtube.com/channel/UC0000000000000000000000", ""},
      {"developer page", {{"UIVideoComponent.onGooglePlayURL", {}}}, {}, store + "dev?id=0000000000000000000", ""},
      {"download popup, first app", {{"BaseContentsUI.OnDLPopupIcon", {}}, {"BaseContentsUI.OnDLPopupDownload", "0"}},
       {}, store + "details?id=com.Tovikmooreng.du01", ""},
      {"download popup, installed app",
       {{"BaseContentsUI.OnDLPopupIcon", {}}, {"BaseContentsUI.OnDLPopupDownload", "1"}}, {}, "",
       "com.Tovikmooreng.du03"},
      {"social page", {}, [] { UXUI::AdsControl::Instance()->ShowFB(); },
       "https://www.facebook.com/tovikmoor.placeholder?ref=settings", ""},
      {"rating", {}, [] { UXUI::AdsControl::Instance()->RateMyGame(); }, store + "details?id=com.Tovikmooreng.du02",
       ""},
  };
  Start(3);
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    size_t urls = opener.urls().size();
    size_t launches = apps.launched().size();
    for (const Press& press : way.presses) {
      Click(press.handler, press.argument);
    }
    if (way.call) {
      way.call();
    }
    ASSERT_TRUE(Gate().IsOpen());
    ASSERT_TRUE(Shown("GatePanel"));
    EXPECT_EQ(opener.urls().size(), urls) << "nothing before the answer";
    EXPECT_EQ(apps.launched().size(), launches);
    AnswerParentGate();
    EXPECT_FALSE(Gate().IsOpen());
    if (way.url.empty()) {
      EXPECT_EQ(apps.launched().back(), way.launched);
      EXPECT_EQ(opener.urls().size(), urls);
    } else {
      ASSERT_EQ(opener.urls().size(), urls + 1);
      EXPECT_EQ(opener.urls().back(), way.url);
    }
    if (Shown("DownloadPopup")) {
      Click("BaseContentsUI.OnDLPopupClr");
    }
    ControlsUp();
  }
}

TEST_F(ParentGateTest, TheOffersYesWaitsForTheGateToo) {
  Start(13);
  Click("BaseContentsUI.OnNextButton");
  Click("BaseContentsUI.OnADYes");
  EXPECT_TRUE(opener.urls().empty());
  AnswerParentGate();
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.Tovikmoor.du02"});
  EXPECT_TRUE(Shown("OfferPanel")) << "Yes still leaves the offer open";
}

TEST_F(ParentGateTest, TheQuestionSaysTheNumbersInWordsOverAFreshlyShuffledKeypad) {
  Start(3);
  std::set<std::vector<std::string>> keypads;
  std::set<std::string> questions;
  for (int ask = 0; ask < 6; ++ask) {
    Click("UIVideoComponent.onChannelURL");
    auto asked = Gate().asked();
    EXPECT_EQ(std::set<int>(asked.begin(), asked.end()).size(), 3u) << "three different digits";
    EXPECT_TRUE(log.Contains("ParentGate asks " + std::to_string(asked[0]) + " " + std::to_string(asked[1]) + " " +
                             std::to_string(asked[2])));
    std::vector<std::string> keys = Keypad();
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    keypads.insert(keys);
    questions.insert(TextOf("GateQuestion"));
    Click("ParentGate.OnGateClose");
    EXPECT_FALSE(Gate().IsOpen());
    ControlsUp();
  }
  EXPECT_GT(keypads.size(), 1u) << "the keys move between asks";
  EXPECT_GT(questions.size(), 1u) << "the numbers change between asks";
  EXPECT_TRUE(opener.urls().empty()) << "closing opens nothing";
  EXPECT_EQ(ParentGate::Question({7, 2, 5}, false), "To go on, tap the numbers seven, two, five");
  EXPECT_EQ(ParentGate::Question({0, 1, 9}, true), "계속하려면 숫자 영, 일, 구 순서대로 누르세요");
}

TEST_F(ParentGateTest, ThreeWrongTriesOrMissedKeysCloseTheGateAndTwoStillLeaveTheRightAnswer) {
  Start(3);
  Click("UIVideoComponent.onChannelURL");
  for (int wrong = 0; wrong < 3; ++wrong) {
    ASSERT_TRUE(Gate().IsOpen()) << "after " << wrong << " wrong tries";
    // The first number right, then a wrong one: the try fails as a whole.
    Click("ParentGate.OnGateKey", std::to_string(Gate().asked()[0]));
    Click("ParentGate.OnGateKey", std::to_string(WrongDigit(1)));
  }
  EXPECT_FALSE(Gate().IsOpen());
  EXPECT_TRUE(log.Contains("ParentGate closed"));
  EXPECT_TRUE(opener.urls().empty());

  // A tap that misses every key (on the panel, on the dimmed surround) is a wrong try as well.
  const engine::Vector2 onPanel{960, 630}, onDim{80, 540};
  ControlsUp();
  Click("UIVideoComponent.onChannelURL");
  for (engine::Vector2 miss : {onPanel, onDim, onPanel}) {
    ASSERT_TRUE(Gate().IsOpen());
    Frame({Down(miss), Up(miss)});
  }
  EXPECT_FALSE(Gate().IsOpen());

  ControlsUp();
  Click("UIVideoComponent.onChannelURL");
  Click("ParentGate.OnGateKey", std::to_string(WrongDigit(0)));
  Frame({Down(onDim), Up(onDim)});
  EXPECT_FALSE(TextOf("GateHint").empty()) << "a wrong try is told";
  AnswerParentGate();
  EXPECT_EQ(opener.urls().size(), 1u) << "two wrong tries leave the right answer";
}

TEST_F(ParentGateTest, WithTheGateSwitchedOffAPageOpensAtOnce) {
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  Start(3);
  Click("UIVideoComponent.onChannelURL");
  EXPECT_FALSE(Gate().IsOpen());
  EXPECT_EQ(opener.urls().size(), 1u);
}

TEST_F(ParentGateTest, APageThatCannotBeOpenedSaysSoForAFewSeconds) {
  opener.Refuse(true);
  Start(3);
  Click("UIVideoComponent.onChannelURL");
  AnswerParentGate();
  ASSERT_TRUE(Shown("OpenFailedNotice"));
  EXPECT_EQ(TextOf("OpenFailedText"), "Couldn't open the page");
  for (int frame = 0; frame < 3 * 30 + 3; ++frame) {
    Frame();
  }
  EXPECT_FALSE(Shown("OpenFailedNotice"));
}

TEST_F(ParentGateTest, TheDownloadPopupClosesWhenTheListIsShownAndAtTheEndOfAnEpisode) {
  Start(3);
  Click("BaseContentsUI.OnDLPopupIcon");
  ASSERT_TRUE(Shown("DownloadPopup"));
  Click("BaseContentsUI.OnDLPopupDownload", "0");  // the gate, asked from the popup, goes with it
  BackKey();
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_FALSE(Shown("DownloadPopup"));
  EXPECT_FALSE(Gate().IsOpen());

  Start(0);  // the shortest clip
  Click("BaseContentsUI.OnDLPopupIcon");
  ASSERT_TRUE(Shown("DownloadPopup"));
  ASSERT_TRUE(RunUntil([&] { return Shown("SelectList"); }));
  EXPECT_FALSE(Shown("DownloadPopup"));
  EXPECT_TRUE(opener.urls().empty());
}

// A child at the mouse: seeded random taps over the list and the popups (the band between the
// player's top and bottom bars, where the list's cards, the popups and the gate lie), in ten
// rounds that each start the long episode and open the gate, the download popup or the offer
// first, never open a page or launch an app. A tap that misses the keys is a wrong try, so
// random taps close an open gate long before they could answer it.
TEST_F(ParentGateTest, RandomTapsOpenNothingWithoutTheGatesAnswer) {
  apps.Install("com.Tovikmooreng.du03");
  std::mt19937 random(20261225);
  std::uniform_real_distribution<float> x(0, 1920), y(260, 920);  // pixels, from the bottom
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    if (!Shown("SelectList")) {
      BackKey();
    }
    if (Shown("OfferPopup")) {
      continue;  // the offer holds the back key; the taps go on over it
    }
    Start(round % 3 == 2 ? 13 : 3);
    if (round % 3 == 0) {
      Click("UIVideoComponent.onChannelURL");
    } else if (round % 3 == 1) {
      Click("BaseContentsUI.OnDLPopupIcon");
    } else {
      Click("BaseContentsUI.OnNextButton");  // the offer of the missing sibling app
    }
    for (int tap = 0; tap < 40; ++tap) {
      engine::Vector2 at{x(random), y(random)};
      Frame({Down(at), Up(at)});
      Frame();
    }
  }
  std::vector<std::string> lines = log.Texts();
  auto asks = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("ParentGate asks ");
  });
  EXPECT_GE(asks, 4) << "the taps met the gate";
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "ParentGate passed"), 0u);
  EXPECT_TRUE(opener.urls().empty());
  EXPECT_TRUE(apps.launched().empty());
}

}  // namespace
}  // namespace scenes_test
