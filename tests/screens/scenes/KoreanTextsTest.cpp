// With the language key at "ko" the play scene speaks Korean: every text of the list, the player
// and the questions (the offer, the grown-ups' gate, the exit question, the popups' words, the
// lock's hint) is Hangul, apart from times and numbers; with "en" the same texts are English.
// Only what is shown counts: each step is gathered while it shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/app/SceneFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Utf8.h"
#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "services/AdsControl.h"

namespace scenes_test {

using testing_support::SceneTest;

namespace {

// The texts that are device identities, not words.
bool IsIdentity(const engine::SceneObject& object) { return object.name() == "AndroidId" || object.name() == "DeviceId"; }

void CollectTexts(engine::SceneObject& object, std::vector<engine::Text*>& texts) {
  if (auto* text = object.GetComponent<engine::Text>(); text && !IsIdentity(object)) {
    texts.push_back(text);
  }
  for (const auto& child : object.children()) {
    CollectTexts(*child, texts);
  }
}

bool IsHangul(char32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F); }

bool HasLatinLetter(const std::string& text) {
  for (char32_t c : engine::Utf8::Decode(text)) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
      return true;
    }
  }
  return false;
}

bool HasHangul(const std::string& text) {
  for (char32_t c : engine::Utf8::Decode(text)) {
    if (IsHangul(c)) {
      return true;
    }
  }
  return false;
}

class KoreanTextsTest : public SceneTest {
 protected:
  void StartIn(const char* language) {
    ASSERT_TRUE(engine::Config::Global().Set("language", std::string(language)).ok());
    Load("PlayScene");
  }

  // Brings up every text the scene can show and gathers the shown ones at each step: the
  // list, an episode with its title, the offer at the last episode and the gate its Yes asks,
  // the lock's hint, the exit question on the list.
  void ShowEveryText() {
    Gather();
    Click("ModifyScreenRate.OnListClick", "1");
    ASSERT_TRUE(WaitUntilPlaying());
    Click("BaseContentsUI.OnPrevButton");  // to 13, the last episode, whose next is the offer
    ASSERT_TRUE(WaitUntilPlaying());
    Gather();
    Click("BaseContentsUI.OnNextButton");
    ASSERT_TRUE(Shown("OfferPopup"));
    Gather();
    Click("BaseContentsUI.OnADYes");  // the store page waits for the grown-ups' gate
    ASSERT_TRUE(Shown("GatePopup"));
    Gather();
    Click("ParentGate.OnGateClose");
    Click("BaseContentsUI.OnADNo");
    Frame({Down({960, 540}), Up({960, 540})});  // a tap on the picture brings the controls back
    Click("BaseContentsUI.OnLock");
    Click("BaseContentsUI.OnLock");  // locked: a tap shows "hold to unlock"
    ASSERT_TRUE(Shown("UnlockHint"));
    Gather();
    BackKey();
    BackKey();  // on the list: the exit question
    ASSERT_TRUE(Shown("ExitPopup"));
    Gather();
    for (const char* name : {"title_1", "title_2", "text_vod", "Title", "OfferText", "OfferYesWord", "OfferNoWord",
                             "GateQuestion", "UnlockHintText", "ExitText", "ExitYesWord", "ExitNoWord"}) {
      EXPECT_TRUE(names.contains(name)) << name << " was never shown";
    }
  }

  // The texts shown now that hold something, by their object's name.
  void Gather() {
    std::vector<engine::Text*> texts;
    for (engine::Scene* scene : runtime.Scenes().LoadedScenes()) {
      for (engine::SceneObject* root : scene->GetRootObjects()) {
        CollectTexts(*root, texts);
      }
    }
    for (engine::Text* text : texts) {
      if (text->sceneObject().activeInHierarchy() && !text->text().empty()) {
        shown.emplace(text->sceneObject().name() + ": \"" + text->text() + "\"", text->text());
        names.insert(text->sceneObject().name());
      }
    }
  }

  std::map<std::string, std::string> shown;  // "name: text" -> text
  std::set<std::string> names;               // of the objects whose texts were gathered
};
TEST_F(KoreanTextsTest, InKoreanEveryTextOfTheListThePlayerAndTheQuestionsIsHangul) {
  StartIn("ko");
  EXPECT_EQ(UXUI::AdsControl::Instance()->sl, 23);
  EXPECT_EQ(TextOf("title_2"), "예고편");
  ShowEveryText();
  int hangul = 0;
  for (const auto& [what, text] : shown) {
    EXPECT_FALSE(HasLatinLetter(text)) << what;
    hangul += HasHangul(text) ? 1 : 0;
  }
  EXPECT_GT(hangul, 36) << "the list's titles and labels, the title, the hint, the questions and the buttons' words";
  EXPECT_EQ(TextOf("Title"), "26.별이 뜨기 전에 집으로");
}

TEST_F(KoreanTextsTest, InEnglishTheSameTextsAreEnglish) {
  StartIn("en");
  EXPECT_EQ(TextOf("title_2"), "TRAILER");
  ShowEveryText();
  int latin = 0;
  for (const auto& [what, text] : shown) {
    EXPECT_FALSE(HasHangul(text)) << what;
    latin += HasLatinLetter(text) ? 1 : 0;
  }
  EXPECT_GT(latin, 36);
  EXPECT_EQ(TextOf("Title"), "26.HOME BEFORE THE STARS");
}

// The grown-ups' language choice, behind the gate, comes before the config key: choosing 한국어
// builds the list again in Korean at once, and the choice is stored, so a new start of the app
// (the preferences read afresh, a new app controller) is Korean too; English brings it back.
TEST_F(KoreanTextsTest, TheLanguageChosenInTheSettingsRebuildsTheListAndStaysAfterARestart) {
  StartIn("en");
  ASSERT_EQ(TextOf("title_2"), "TRAILER");
  Click("GrownUpSettings.OnOpen");
  AnswerParentGate();
  ASSERT_TRUE(Shown("SettingsPanel"));
  Click("GrownUpSettings.OnLanguage", "ko");
  Frame({});
  Frame({});
  EXPECT_EQ(UXUI::AdsControl::Instance()->sl, 23);
  EXPECT_EQ(TextOf("title_2"), "예고편");
  EXPECT_TRUE(Shown("SelectList"));
  EXPECT_FALSE(Shown("SettingsPanel"));
  EXPECT_EQ(engine::PlayerPrefs::GetString("language"), "ko");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("app_start"), 1) << "the launch flag stays";

  // A new start: the preferences read again from their file, the controller made anew.
  std::filesystem::path prefs = temp / "data" / "prefs.json";
  engine::PlayerPrefs::Close();
  engine::SceneObject::Destroy(UXUI::AdsControl::Instance()->sceneObject());
  Frame({});
  ASSERT_EQ(UXUI::AdsControl::Instance(), nullptr);
  engine::PlayerPrefs::Open(prefs);
  Load("PlayScene");
  ASSERT_NE(UXUI::AdsControl::Instance(), nullptr);
  EXPECT_EQ(TextOf("title_2"), "예고편") << "the stored choice over the config key \"en\"";

  Click("GrownUpSettings.OnOpen");
  AnswerParentGate();
  Click("GrownUpSettings.OnLanguage", "en");
  Frame({});
  Frame({});
  EXPECT_EQ(TextOf("title_2"), "TRAILER");
}

}  // namespace
}  // namespace scenes_test
