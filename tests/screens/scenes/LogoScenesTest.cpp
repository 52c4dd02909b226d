// The app's start: the two logo scenes play their clips in full and lead to the episode list;
// a logo that cannot play does not hold the app.

#include <gtest/gtest.h>

#include "support/app/SceneFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/RawImage.h"
#include "services/AdsControl.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

class LogoScenesTest : public SceneTest {
 protected:
  std::string ActiveScene() { return runtime.Scenes().GetActiveScene().name(); }
};

TEST_F(LogoScenesTest, TheLogosPlayInTurnAndLeadToTheEpisodeList) {
  Load("LogoScene_1");
  ASSERT_EQ(ActiveScene(), "LogoScene_1");
  // The logo's pictures reach the screen.
  ASSERT_TRUE(RunUntil([&] { return Obj("VideoPlayer").GetComponent<engine::RawImage>()->texture() != nullptr; }));

  ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "LogoScene_2"; }));
  EXPECT_EQ(log.Count("Video Is Over"), 1);
  ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "PlayScene"; }));
  Frame();
  EXPECT_EQ(log.Count("Video Is Over"), 2);
  EXPECT_TRUE(Shown("SelectList"));
  ASSERT_NE(UXUI::AdsControl::Instance(), nullptr);
  EXPECT_TRUE(UXUI::AdsControl::Instance()->bSelectListPopup);
  EXPECT_FALSE(Shown("PictureArea")) << "no picture before an episode is chosen";
}

TEST_F(LogoScenesTest, AMissingLogoClipGoesOnToTheNextScene) {
  std::filesystem::remove(temp / "Logo" / "logo_2.mp4");
  Load("LogoScene_2");
  ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "PlayScene"; }));
  EXPECT_EQ(log.Count("Logo: the logo clip is missing; going on to PlayScene"), 1);
  EXPECT_EQ(log.Count("Video Is Over"), 0);
}

}  // namespace
}  // namespace scenes_test
