// The controller's configuration: the compiled-in values pass their own check, each kind of
// wrong value is refused naming its key, and the links are built from the configured parts.
#include "services/AdsConfigKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/data/Config.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"

namespace {

using engine::Config;
using engine::ConfigValue;

// googletest builds a new fixture for each test, so a value set in one test is gone in the next.
// The constructor fills the Config with the defaults that the first test checks and the others
// change.
class AdsConfigKeysTest : public ::testing::Test {
 protected:
  AdsConfigKeysTest() { UXUI::DefineAdsConfigKeys(config); }
  // Set has to accept even the wrong values used below, because they are judged later by
  // ValidateAdsConfig. A failed assertion here ends only this helper, not the test that called it.
  void Set(std::string_view key, ConfigValue value) { ASSERT_TRUE(config.Set(key, std::move(value)).ok()) << key; }
  Config config;
};

}  // namespace

TEST_F(AdsConfigKeysTest, TheDefaultsAreValidPlaceholders) {
  EXPECT_TRUE(UXUI::ValidateAdsConfig(config).ok()) << UXUI::ValidateAdsConfig(config).error();
  engine::StringList ids = config.GetStringList("ad_app_ids");
  // The index is one less than the app number: ids[0] ends in 01 and ids[81] in 82.
  ASSERT_EQ(ids.size(), 82u);
  EXPECT_EQ(ids[0], "ca-app-pub-0000000000000000~1000000001");
  EXPECT_EQ(ids[81], "ca-app-pub-0000000000000000~1000000082");
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 82u) << "each app number has its own id";
  EXPECT_TRUE(config.GetBool("ads_enabled"));
  EXPECT_EQ(config.GetString("sibling_app"), "com.Tovikmoor.du02");
}

TEST_F(AdsConfigKeysTest, EachWrongValueIsRefusedNamingItsKey) {
  engine::StringList shortTable = config.GetStringList("ad_app_ids");
  shortTable.pop_back();
  engine::StringList badId = config.GetStringList("ad_app_ids");
  // Only the separator is wrong: a slash where an app id has a tilde. The interstitial case below
  // has the opposite mistake, a tilde in an ad unit.
  badId[5] = "ca-app-pub-0000000000000000/1000000006";
  const std::pair<std::string, ConfigValue> cases[] = {
      {"ad_app_ids", shortTable},
      {"ad_app_ids", badId},
      {"ad_interstitial_unit", std::string("ca-app-pub-0000000000000000~2000000001")},
      {"ad_banner_unit", std::string("banner")},
      {"promoted_apps", engine::StringList{"com.example.one"}},
      {"promoted_apps", engine::StringList{"com.example.one", "../escape"}},
      {"sibling_app", std::string("com/example")},
      {"rate_package", std::string("")},
      {"store_host", std::string("http://store.example.com")},
      {"video_site_host", std::string("https:///nohost")},
      {"social_page", std::string("https://social.example.com/a page")},
  };
  for (const auto& [key, value] : cases) {
    // Takes back the wrong value of the case before, so that the error can only name the key set
    // in this round.
    config.Reset();
    Set(key, value);
    engine::Result<void> checked = UXUI::ValidateAdsConfig(config);
    ASSERT_FALSE(checked.ok()) << key;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the key's name.
    EXPECT_EQ(checked.error().rfind("config: key \"" + key + "\"", 0), 0u) << checked.error();
  }
}

TEST_F(AdsConfigKeysTest, LinksAreBuiltFromTheConfiguredParts) {
  engine::FakeUrlOpener webOnly;  // a desktop without a software centre
  engine::Platform::Override desktop({.urlOpener = &webOnly});
  // This host ends in a slash and the video host below does not, yet both links must have exactly
  // one slash before their path.
  Set("store_host", std::string("https://store.example.com/"));
  Set("developer_id", std::string("Maker Co"));
  Set("video_site_host", std::string("https://video.example.com"));
  Set("video_channel_id", std::string("UCabc"));
  EXPECT_EQ(UXUI::StoreDetailsUrl(config, "com.example.app"), "https://store.example.com/store/apps/details?id=com.example.app");
  // The space in the developer id has to be encoded for the query, here as a plus sign.
  EXPECT_EQ(UXUI::StoreDeveloperUrl(config), "https://store.example.com/store/apps/dev?id=Maker+Co");
  EXPECT_EQ(UXUI::ChannelPageUrl(config), "https://video.example.com/channel/UCabc");
  EXPECT_EQ(UXUI::SocialPageUrl(config), "https://www.facebook.com/tovikmoor.placeholder?ref=settings");
  Set("social_page", std::string("https://social.example.com/page?lang=en"));
  // The page already has a query, so the ref is joined with an ampersand; the default page above
  // has none and gets a question mark.
  EXPECT_EQ(UXUI::SocialPageUrl(config), "https://social.example.com/page?lang=en&ref=settings");
}

TEST_F(AdsConfigKeysTest, StoreButtonsOpenTheSoftwareCentreWhenTheDesktopHasOne) {
  engine::FakeUrlOpener softwareCentre({"appstream"});
  engine::Platform::Override desktop({.urlOpener = &softwareCentre});
  // AppStream ids have a lowercase domain part; the rest keeps its case.
  EXPECT_EQ(UXUI::StoreDetailsUrl(config, "com.Tovikmooreng.du02"), "appstream:com.tovikmooreng.du02");
  // The last dot divides the name: com.Tovikmoor before it is lowercased, while Du02 after it
  // keeps its capital.
  EXPECT_EQ(UXUI::StoreDetailsUrl(config, "com.Tovikmoor.Du02"), "appstream:com.tovikmoor.Du02");
  // A name without a dot is lowercased whole.
  EXPECT_EQ(UXUI::StoreDetailsUrl(config, "Single"), "appstream:single");
  EXPECT_EQ(UXUI::StoreDeveloperUrl(config), "https://play.google.com/store/apps/dev?id=0000000000000000000")
      << "a developer page has no AppStream form";
}
