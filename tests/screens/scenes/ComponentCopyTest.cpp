// The component copies on the play scene's own components, as its builder made them: a copy
// refers to the same objects as the original and acts on them, state goes where the copy rules
// send it, and the object the copy lands on keeps its own place in the hierarchy.

#include <gtest/gtest.h>

#include "support/app/SceneFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "foundation/UXFunction.h"
#include "screens/VideoPlayerBackground.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

class SceneComponentCopyTest : public SceneTest {
 protected:
  SceneComponentCopyTest() { Load("PlayScene"); }

  UXUI::VideoPlayerBackground& Background() { return *Obj("Touch").GetComponent<UXUI::VideoPlayerBackground>(); }
  // A new object under the play scene's canvas, away from every picture.
  engine::SceneObject& Spare(const std::string& name) {
    engine::SceneObject& spare = engine::SceneObject::Create(name);
    spare.AddComponent<engine::RectTransform>();
    spare.transform().SetParent(&Obj("Touch").root().transform(), false);
    return spare;
  }
};

TEST_F(SceneComponentCopyTest, ACopiedBackgroundSharesTheExitQuestionAndAnAddedOneTakesItsFlags) {
  UXUI::VideoPlayerBackground& background = Background();
  BackKey();
  ASSERT_TRUE(Shown("ExitPopup"));
  ASSERT_TRUE(background.getExitPopup());

  // CopyComponent: the public references, not the private flags.
  engine::SceneObject& copyHolder = Spare("CopiedBackground");
  UXUI::VideoPlayerBackground* copy = UXFunction::CopyComponent(background, copyHolder);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &background);
  EXPECT_EQ(copy->ExistToast.get(), &Obj("ExitPopup"));
  EXPECT_EQ(copy->_ToastText.get(), background._ToastText.get());
  EXPECT_FALSE(copy->getExitPopup());
  EXPECT_TRUE(copyHolder.children().empty()) << "the hierarchy is not copied";
  // The copy's No closes the question the original opened: it is the same popup.
  copy->ExitNoBtn();
  EXPECT_FALSE(Shown("ExitPopup"));

  // The flag is each component's own: the original still counts the question as open.
  EXPECT_TRUE(background.getExitPopup());
  background.ExitNoBtn();
  engine::SceneObject::Destroy(copyHolder);
  Frame();

  // AddComponent (GetCopyOf): the flags, not the references.
  BackKey();
  ASSERT_TRUE(background.getExitPopup());
  engine::SceneObject& addHolder = Spare("AddedBackground");
  UXUI::VideoPlayerBackground* added = UXFunction::AddComponent(addHolder, background);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->getExitPopup());
  EXPECT_EQ(added->getFull(), background.getFull());
  EXPECT_EQ(added->ExistToast.get(), nullptr);
  EXPECT_EQ(UXFunction::AddComponent(addHolder, background), added) << "a second add reuses it";
  EXPECT_EQ(addHolder.GetComponents<UXUI::VideoPlayerBackground>().size(), 1u);
}

TEST_F(SceneComponentCopyTest, ACopyOfTheExitYesButtonQuitsLikeTheOriginal) {
  engine::SceneObject& yes = Obj("ExitYes");
  auto* button = yes.GetComponentInChildren<engine::Button>(true);
  ASSERT_NE(button, nullptr);
  engine::SceneObject& holder = Spare("CopiedYes");
  engine::Button* copy = UXFunction::CopyComponent(*button, holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->onClick.HasHandler("VideoPlayerBackground.ExitYesBtn"));
  EXPECT_TRUE(quitter.codes().empty());
  copy->onClick.Invoke();
  EXPECT_EQ(quitter.codes(), std::vector<int>{0});

  // Through AddComponent the button's own settings come too, and its picture is the same one.
  engine::Button* added = UXFunction::AddComponent(holder, *button);
  ASSERT_EQ(added, copy);
  EXPECT_EQ(added->targetGraphic(), button->targetGraphic());
  EXPECT_EQ(added->colors(), button->colors());
  auto* picture = button->GetComponent<engine::Image>();
  ASSERT_NE(picture, nullptr);
  engine::Image* image = UXFunction::AddComponent(holder, *picture);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite(), picture->sprite());
  EXPECT_NE(image->sprite(), nullptr);
}

TEST_F(SceneComponentCopyTest, TheTitleSeekBarAndPictureRectCopyTheirSettingsButNotTheirPlace) {
  engine::Text& title = *Obj("Title").GetComponent<engine::Text>();
  title.SetText("18.RAINDROP DRUMS");
  engine::SceneObject& holder = Spare("Copies");
  engine::Text* text = UXFunction::AddComponent(holder, title);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "18.RAINDROP DRUMS");
  EXPECT_EQ(text->fontSize(), title.fontSize());
  EXPECT_EQ(text->alignment(), title.alignment());
  EXPECT_EQ(text->font(), title.font());

  engine::Slider& seek = *Obj("SeekBar").GetComponent<engine::Slider>();
  seek.SetValueWithoutNotify(0.25f);
  engine::SceneObject& sliderHolder = Spare("SliderCopy");
  engine::Slider* slider = UXFunction::AddComponent(sliderHolder, seek);
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  EXPECT_EQ(slider->maxValue(), seek.maxValue());
  EXPECT_EQ(slider->fillRect(), seek.fillRect()) << "a reference copies as a reference";
  EXPECT_EQ(slider->handleRect(), seek.handleRect());

  auto& picture = static_cast<engine::RectTransform&>(Obj("Picture").transform());
  engine::Transform* pictureParent = picture.parent();
  engine::SceneObject& rectHolder = engine::SceneObject::Create("RectCopy");
  engine::RectTransform* rect = UXFunction::AddComponent(rectHolder, picture);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->anchorMin(), picture.anchorMin());
  EXPECT_EQ(rect->anchorMax(), picture.anchorMax());
  EXPECT_EQ(rect->sizeDelta(), picture.sizeDelta());
  EXPECT_EQ(rect->pivot(), picture.pivot());
  EXPECT_EQ(rect->parent(), nullptr) << "the copy stays where it was";
  EXPECT_EQ(picture.parent(), pictureParent);
  EXPECT_TRUE(rectHolder.children().empty());
}

}  // namespace
}  // namespace scenes_test
