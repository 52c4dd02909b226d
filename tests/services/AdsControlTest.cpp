// The app controller against a real HTTPS event server on 127.0.0.1, a real preference file in
// a temporary folder and the platform fakes for the device: the launch reports of first and
// later launches (online and offline), the country and its fallbacks, the featured link, play
// counts, the singleton check, other apps and links, and the advertising on the house-ad
// backend with its closed event on the ad thread.
#include "services/AdsControl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "engine/ads/HouseAdViews.h"
#include "engine/ads/MobileAds.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/Config.h"
#include "engine/data/PlayerPrefs.h"
#include "engine/net/NetTestHelpers.h"
#include "engine/net/NetworkThread.h"
#include "engine/platform/FakeAppDeviceId.h"
#include "engine/platform/FakeInstalledApps.h"
#include "engine/platform/FakeLocaleInfo.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UiFixture.h"
#include "services/AdsConfigKeys.h"
#include "services/ServiceConfigKeys.h"
#include "support/HttpsServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using engine::DefaultLocale;
using engine::LogLevel;
using engine::SceneObject;
using UXUI::AdsControl;
using nlohmann::json;

// Given to the device fake below, and expected back both in the controller's androidId and as the
// identify field of the play counts.
constexpr const char* kAndroidId = "0123456789abcdef";

// Members are destroyed in reverse order, so the platform override goes before the fakes it points
// to, and the server and the folder outlast the world. A new member that refers to another must be
// declared after it.
class AdsControlTest : public ::testing::Test {
 protected:
  // The keys have to be defined before they are set, and the server addresses must be in place
  // before a test calls Launch, because Awake sends its report at once. The preference file does
  // not exist yet, so a launch counts as the first unless the test stores the flag.
  void SetUp() override {
    engine::Config& config = engine::Config::Global();
    Nevo::DefineServiceConfigKeys(config);
    UXUI::DefineAdsConfigKeys(config);
    // The server's certificate serves as the CA file, so that the HTTPS client accepts the
    // connection to 127.0.0.1.
    SetConfig("ca_file", server.certFile().string());
    SetConfig("event_server", server.url("/"));
    SetConfig("storage_host", server.url("/Kids/"));
    engine::PlayerPrefs::Open(data / "prefs.json");
    // The play count path has no answer here; the tests that look at its outcome add one
    // themselves.
    for (const char* path : {"/sendnationcode", "/sendappid", "/sendadmob"}) {
      Answer("POST", path, 200, "{}");
    }
    // The two links differ so that a test can tell which was taken: the controller uses URL2.
    Answer("GET", "/Kids/KidsUrl.json", 200, R"({"URL":"https://a.example/","URL2":"https://featured.example/x"})");
  }

  // The configuration, the preference store and both threads belong to the process, not to the
  // fixture, so what is left here would reach the next test. The threads stop first, while the
  // store, the configuration and the server still exist.
  void TearDown() override {
    engine::MobileAds::Shutdown();
    engine::NetworkThread::Shutdown();
    engine::PlayerPrefs::Close();
    engine::Config::Global().Reset();
  }

  static void SetConfig(std::string_view key, engine::ConfigValue value) {
    ASSERT_TRUE(engine::Config::Global().Set(key, std::move(value)).ok()) << key;
  }
  void Answer(const std::string& method, const std::string& path, int status, std::string body) {
    // The handler runs later, when a request comes in, so it holds its own copies of the status
    // and the body. Calling Answer again for the same path changes what later requests get.
    server.On(method, path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }

  // A new controller on its own object, as the scene builds it; Awake runs at once.
  AdsControl& Launch() { return SceneObject::Create("AdsControl").AddComponent<AdsControl>(); }
  // Ends a controller as the end of a run does.
  void Quit(AdsControl& controller) {
    // Destroy only marks the object; the frame that follows carries it out. The controller
    // reference is invalid after this, so callers must not touch it again.
    SceneObject::Destroy(controller.sceneObject());
    world.runtime.Step(1.0 / 60);
  }

  // Gives up after 10 s, so a condition that never comes true fails the caller's assertion instead
  // of hanging the run.
  bool RunUntil(const std::function<bool()>& done) { return net_test::RunUntil(world.runtime, done, 10s); }
  // Waits without running frames: what becomes true here happened off the main thread.
  static bool WaitOffMainThread(const std::function<bool()>& done) { return net_test::WaitOffMainThread(done); }

  // The bodies the server got on `path`, parsed.
  std::vector<json> Bodies(const std::string& path) const {
    // The bodies come in the order the server lists its requests, and cover the whole test, not
    // just the latest launch. Use it only for paths that get JSON: parsing an empty body, as a GET
    // has, would throw.
    std::vector<json> bodies;
    for (const auto& request : server.Requests()) {
      if (request.path == path) {
        bodies.push_back(json::parse(request.body));
      }
    }
    return bodies;
  }
  size_t Count(const std::string& path) const { return Bodies(path).size(); }
  // Runs frames until the server has the launch report and the featured-link fetch is over.
  void RunLaunch(AdsControl& controller, const std::string& reportPath, size_t reports = 1) {
    // The report and the link fetch are separate requests that can finish in either order, so both
    // are waited for. The number of reports is a total since the test began: a test that launches
    // again passes the earlier count plus one.
    ASSERT_TRUE(RunUntil([&] { return Count(reportPath) >= reports && !controller.checkUrlDownload; }));
  }

  testing_support::HttpsServer server;
  testing_support::TempDir data;
  engine::FakeLocaleInfo germany{"DE"};
  engine::FakeAppDeviceId deviceId{kAndroidId};
  engine::FakeInstalledApps apps{{"com.Tovikmoor.du02"}};
  engine::FakeUrlOpener opener;
  // Stays in force for the whole test. Some tests lay a second override with another locale over
  // it for the length of one loop round.
  engine::Platform::Override fakes{
      {.urlOpener = &opener, .localeInfo = &germany, .appDeviceId = &deviceId, .installedApps = &apps}};
  ui_test::UiWorld world{1920, 1080};
  engine::LogCapture log;
};

}  // namespace

TEST_F(AdsControlTest, AFirstLaunchReportsTheCountryOnceAndStoresTheFlag) {
  AdsControl& controller = Launch();
  // No frame has run since Launch, so the flag must come from Awake itself and not from the
  // handling of an answer.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("app_start", 0), 1) << "stored at once, before any answer";
  EXPECT_TRUE(controller.checkUrlDownload);
  RunLaunch(controller, "/sendnationcode");

  // Comparing the whole list also proves that the report was sent exactly once.
  EXPECT_EQ(Bodies("/sendnationcode"), (std::vector<json>{{{"os", "A"}, {"category", "3"}, {"appId", "2"}, {"nationCode", "DE"}}}));
  EXPECT_EQ(Count("/sendappid"), 0u);
  EXPECT_FALSE(controller.isSave);
  EXPECT_EQ(controller.localCode, "DE");
  EXPECT_EQ(controller.androidId, kAndroidId);
  EXPECT_EQ(controller.sl, 10);
  EXPECT_NE(controller.sl, 23);
  EXPECT_EQ(AdsControl::Instance(), &controller);
  EXPECT_TRUE(controller.sceneObject().keptAcrossScenes());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "AdsControl awake()"));
  // RunLaunch returns as soon as the server has the request; the answer may still be on its way,
  // so its log line needs more frames.
  EXPECT_TRUE(RunUntil([&] { return log.Contains(LogLevel::Info, "200"); })) << "the nation code's status";

  engine::PlayerPrefs::Open(data / "prefs.json");  // what the next run reads from the disk
  EXPECT_EQ(engine::PlayerPrefs::GetInt("app_start", 0), 1);
}

// The language key: "en" (the default) and "ko" as they say, "auto" by the locale's language;
// the screens read Korean only as 23.
TEST_F(AdsControlTest, TheLanguageComesFromTheConfigurationOrTheLocale) {
  struct Case {
    const char* language;
    const char* localeLanguage;
    int sl;
  };
  // The first two cases show that a fixed language wins over the locale: "en" stays 10 on a Korean
  // device and "ko" gives 23 on a German one. With "auto", an empty locale language falls back to
  // 10.
  for (const Case& c : {Case{"en", "ko", 10}, Case{"ko", "de", 23}, Case{"auto", "ko", 23}, Case{"auto", "de", 10},
                        Case{"auto", "", 10}}) {
    SCOPED_TRACE(std::string(c.language) + " with a locale of language \"" + c.localeLanguage + "\"");
    SetConfig("language", std::string(c.language));
    // The country is KR in every case, so "auto" with "de" giving 10 shows that the language
    // decides and not the country.
    engine::FakeLocaleInfo locale("KR", c.localeLanguage);
    engine::Platform::Override fake({.localeInfo = &locale});
    AdsControl& controller = Launch();
    EXPECT_EQ(controller.sl, c.sl);
    Quit(controller);
  }
  // Set takes the unknown language; only the validation refuses it, and its message must name the
  // key.
  SetConfig("language", std::string("fr"));
  auto refused = UXUI::ValidateAdsConfig(engine::Config::Global());
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("\"language\""), std::string::npos) << refused.error();
}

TEST_F(AdsControlTest, ALaterLaunchReportsAnAppStartAndNoCountry) {
  // Stands in for an earlier run: with the flag stored, the launch goes to /sendappid instead of
  // /sendnationcode.
  engine::PlayerPrefs::SetInt("app_start", 1);
  AdsControl& controller = Launch();
  RunLaunch(controller, "/sendappid");

  EXPECT_EQ(Bodies("/sendappid"), (std::vector<json>{{{"os", "A"}, {"category", "3"}, {"appId", "2"}}}));
  EXPECT_EQ(Count("/sendnationcode"), 0u);
  EXPECT_TRUE(controller.isSave);
}

// Two instances started together both find no flag when they open the store; the one that
// stores it second must see the other's flag in the file and not report the country again.
TEST_F(AdsControlTest, AnInstanceWhoseTwinStoredTheFlagSinceOpenReportsAnAppStart) {
  // The store was opened in SetUp when there was no file, so its memory holds no flag. The
  // controller can learn of this one only by looking at the file again during the launch.
  std::ofstream(data / "prefs.json") << R"({"app_start": 1})";  // the twin's write, after our Open
  AdsControl& controller = Launch();
  RunLaunch(controller, "/sendappid");
  EXPECT_EQ(Count("/sendnationcode"), 0u);
  EXPECT_TRUE(controller.isSave);
}

TEST_F(AdsControlTest, AnOfflineFirstLaunchStillStoresTheFlagSoTheCountryIsNeverSent) {
  // Nothing listens on this port, so the connection is refused. The storage host still works,
  // which lets the link fetch finish.
  SetConfig("event_server", "https://127.0.0.1:" + std::to_string(net_test::UnusedPort()) + "/");
  AdsControl& offline = Launch();
  ASSERT_TRUE(RunUntil([&] { return log.Contains(LogLevel::Info, "0") && !offline.checkUrlDownload; }))
      << "the refused report logs status 0";
  // The flag does not wait for a delivered report, so the second launch below counts as a later
  // one even though the server never got the country.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("app_start", 0), 1);
  Quit(offline);

  SetConfig("event_server", server.url("/"));
  AdsControl& online = Launch();
  RunLaunch(online, "/sendappid");
  EXPECT_EQ(Count("/sendappid"), 1u);
  EXPECT_EQ(Count("/sendnationcode"), 0u);
}

TEST_F(AdsControlTest, AnUnsetServerSendsNothingAndSaysSoOnce) {
  struct Case {
    bool eventServer;  // configured (the fixture's server) or left empty
    bool storageHost;
    std::string said;  // the one info line
  };
  const Case cases[] = {
      {false, false,
       "event_server and storage_host are not configured: no reports are sent and no featured link is fetched"},
      {false, true, "event_server is not configured: no reports are sent"},
      {true, false, "storage_host is not configured: no featured link is fetched"},
  };
  Answer("POST", "/_playCount/playCount", 200, R"({"ret":"counted"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    // Removes the flag stored by the round before, so that each round is a first launch and would
    // send the country.
    engine::PlayerPrefs::DeleteAll();
    log.Clear();
    // The server keeps its requests over all rounds, so each round counts only what came after
    // this point.
    size_t before = server.Requests().size();
    SetConfig("event_server", c.eventServer ? server.url("/") : "");
    SetConfig("storage_host", c.storageHost ? server.url("/Kids/") : "");
    AdsControl& controller = Launch();
    controller.sendFeaturedData(1);
    controller.sendPlayCount(3);
    ASSERT_TRUE(RunUntil([&] { return !controller.checkUrlDownload; }));
    // With only the event server set this is 3, with only the storage host 1, and with neither 0.
    const size_t expected = (c.eventServer ? 3 : 0) + (c.storageHost ? 1 : 0);  // nation code, ad, play; link
    ASSERT_TRUE(RunUntil([&] { return server.Requests().size() - before >= expected; }));
    // One more frame gives a surplus request the chance to show up before the exact count is
    // checked.
    world.runtime.Step(1.0 / 60);
    EXPECT_EQ(server.Requests().size() - before, expected);
    // The launch report, the ad report and the play count all meet the empty address, yet the line
    // may appear only once.
    EXPECT_EQ(log.Count(LogLevel::Info, c.said), 1u);
    EXPECT_EQ(controller.featuredURL, c.storageHost ? "https://featured.example/x" : UXUI::ChannelPageUrl(engine::Config::Global()));
    // Unreported, the country is still to be sent at the first launch that has a server.
    EXPECT_EQ(engine::PlayerPrefs::HasKey("app_start"), c.eventServer);
    // An address left empty is a normal setting, so it must not be logged as an error.
    for (const auto& entry : log.Entries()) {
      EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
    }
    Quit(controller);
  }
}

TEST_F(AdsControlTest, TheCountryIsSentAsTheDeviceGivesItWithKrWhenThereIsNone) {
  struct Case {
    engine::FakeLocaleInfo locale;
    std::string country;
    std::string logged;  // the info line of the fallback; empty for none
  };
  // An empty country is still an answer of the device and is sent as it is. KR stands in only when
  // the locale itself cannot be read, and each of those two failures has its own log line.
  Case cases[] = {
      {engine::FakeLocaleInfo(""), "", ""},
      {engine::FakeLocaleInfo(DefaultLocale::Status::NoLocaleClass), "KR", "cls null"},
      {engine::FakeLocaleInfo(DefaultLocale::Status::NoDefaultLocale), "KR", "locale null"},
  };
  for (Case& c : cases) {
    engine::PlayerPrefs::DeleteAll();
    log.Clear();
    size_t before = Count("/sendnationcode");
    // The override points into the case, so the cases are walked by reference and the controller
    // is ended before the round is over.
    engine::Platform::Override locale({.localeInfo = &c.locale});
    AdsControl& controller = Launch();
    RunLaunch(controller, "/sendnationcode", before + 1);

    EXPECT_EQ(Bodies("/sendnationcode").back()["nationCode"], c.country) << c.logged;
    EXPECT_EQ(controller.localCode, c.country);
    // Adding up both fallback lines shows that no second one was written; the check below then
    // tells whether it was the right one.
    EXPECT_EQ(log.Count(LogLevel::Info, "cls null") + log.Count(LogLevel::Info, "locale null"), c.logged.empty() ? 0u : 1u);
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(LogLevel::Info, c.logged));
    }
    Quit(controller);
  }
}

TEST_F(AdsControlTest, TheFeaturedLinkComesFromTheFileAndAFailureKeepsTheChannelPage) {
  const std::string channel = UXUI::ChannelPageUrl(engine::Config::Global());
  EXPECT_EQ(channel, "https://www.youtube.com/channel/UC0000000000000000000000");
  AdsControl& found = Launch();
  // The channel page is in place before the file has arrived, so there is a link to open from the
  // start.
  EXPECT_EQ(found.featuredURL, channel);
  RunLaunch(found, "/sendnationcode");
  EXPECT_EQ(found.featuredURL, "https://featured.example/x");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "featuredURL       :   https://featured.example/x"));
  Quit(found);

  struct Case {
    int status;
    std::string body;
    LogLevel level;
    std::string logged;  // start of the line
  };
  // The third body is valid JSON without URL2: the normal line is logged, but with the channel
  // page, and the URL it does have is not used instead.
  const Case cases[] = {
      {404, "no such file", LogLevel::Error, "[#error] request status code: 404, data: ======= response: no such file"},
      {200, "not json", LogLevel::Warning, "Exception   "},
      {200, R"({"URL":"https://a.example/"})", LogLevel::Warning, "featuredURL       :   " + channel},
  };
  for (const Case& c : cases) {
    Answer("GET", "/Kids/KidsUrl.json", c.status, c.body);
    log.Clear();
    // The launch above stored the flag, so these are all later launches and report to /sendappid.
    // The total to wait for grows by one each round: 1, 2, 3.
    size_t reports = Count("/sendappid") + 1;
    AdsControl& controller = Launch();
    RunLaunch(controller, "/sendappid", reports);
    EXPECT_FALSE(controller.checkUrlDownload);
    EXPECT_EQ(controller.featuredURL, channel) << c.body;
    bool logged = false;
    for (const auto& entry : log.Entries()) {
      // Only the start of the line is compared, because more text may follow, such as the parser's
      // own message after "Exception".
      logged = logged || (entry.level == c.level && entry.text.starts_with(c.logged));
    }
    EXPECT_TRUE(logged) << c.logged;
    Quit(controller);
  }
}

TEST_F(AdsControlTest, PlayCountsSendTheDeviceIdAndLogEachAnswer) {
  Answer("POST", "/_playCount/playCount", 200, R"({"ret":"counted"})");
  AdsControl& controller = Launch();
  controller.sendPlayCount(3);
  controller.sendPlayCount(14);
  // Waiting for both answer lines also makes sure that both requests have reached the server
  // before their bodies are read.
  ASSERT_TRUE(RunUntil([&] { return log.Count(LogLevel::Warning, "playCount.ret   counted") == 2; }));

  std::vector<json> bodies = Bodies("/_playCount/playCount");
  ASSERT_EQ(bodies.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bodies[i]["package"], "com.Tovikmooreng.du02");
    EXPECT_EQ(bodies[i]["identify"], kAndroidId);
    EXPECT_EQ(bodies[i]["season"], "2");
    EXPECT_EQ(bodies[i]["os"], "A");
  }
  // The two requests travel side by side and may arrive in either order.
  std::set<int> numbers{bodies[0]["no"].get<int>(), bodies[1]["no"].get<int>()};
  EXPECT_EQ(numbers, (std::set<int>{3, 14}));

  Answer("POST", "/_playCount/playCount", 500, "busy");
  controller.sendPlayCount(1);
  // This wait looks at part of the text only; the loop below then checks the level and that the
  // line begins with the status and the body.
  ASSERT_TRUE(RunUntil([&] { return log.ContainsPart("[#error] request status code: 500"); }));
  bool logged = false;
  for (const auto& entry : log.Entries()) {
    logged = logged || (entry.level == LogLevel::Error &&
                        entry.text.starts_with("[#error] request status code: 500, data: ======= response: busy"));
  }
  EXPECT_TRUE(logged);
}

TEST_F(AdsControlTest, FeaturedDataReportsAppStartsAndAdsAndNothingElse) {
  AdsControl& controller = Launch();
  RunLaunch(controller, "/sendnationcode");
  // RunLaunch has waited for the report and the link fetch, so nothing from the launch can still
  // add to this number.
  size_t before = server.Requests().size();
  controller.sendFeaturedData(2);
  controller.sendFeaturedData(-1);
  controller.sendFeaturedData(1);
  ASSERT_TRUE(RunUntil([&] { return Count("/sendadmob") == 1; }));
  // The calls with 2 and -1 must send nothing. The extra frames leave time for a stray request
  // before the total is compared.
  world.runtime.StepFrames(5);
  EXPECT_EQ(server.Requests().size(), before + 1);
  EXPECT_EQ(Bodies("/sendadmob"), (std::vector<json>{{{"os", "A"}, {"category", "3"}, {"appId", "2"}}}));
}

TEST_F(AdsControlTest, ADuplicateSendsItsOwnReportAndDestroysItself) {
  AdsControl& first = Launch();
  RunLaunch(first, "/sendnationcode");
  // Drops the first controller's lines, so that the 200 and the awake line looked for below could
  // only come from the duplicate.
  log.Clear();
  AdsControl& second = Launch();
  SceneObject* duplicate = &second.sceneObject();
  // The duplicate is marked during its own Awake but lives until the next frame, so its object can
  // still be read here.
  EXPECT_TRUE(duplicate->destroyPending());
  EXPECT_EQ(AdsControl::Instance(), &first);

  // The first controller has stored the flag, so the duplicate's report is an app start. The
  // request must survive the destruction of the object that sent it.
  ASSERT_TRUE(RunUntil([&] { return Count("/sendappid") == 1; })) << "its report went out all the same";
  EXPECT_TRUE(RunUntil([&] { return log.Contains(LogLevel::Info, "200"); })) << "and its outcome was logged";
  EXPECT_EQ(engine::FindObjectsOfType<AdsControl>(), std::vector<AdsControl*>{&first});
  // The duplicate gives way to the first controller without logging this line.
  EXPECT_EQ(log.Count(LogLevel::Info, "AdsControl awake()"), 0u);
}

TEST_F(AdsControlTest, OtherAppsAndLinksGoThroughThePlatform) {
  AdsControl& controller = Launch();
  EXPECT_TRUE(controller.IsAppInstalled("com.Tovikmoor.du02"));
  EXPECT_FALSE(controller.IsAppInstalled("com.example.absent"));
  // The absent app must not show up among the launched ones below, where only the installed app is
  // listed.
  controller.LaunchApp("com.example.absent");
  controller.LaunchApp("com.Tovikmoor.du02");
  EXPECT_EQ(apps.launched(), std::vector<std::string>{"com.Tovikmoor.du02"});

  // The links wait for the grown-ups' gate; a scene without one opens nothing.
  controller.ShowFB();
  controller.RateMyGame();
  EXPECT_TRUE(opener.urls().empty());
  EXPECT_TRUE(log.ContainsPart("ShowFB: the grown-ups' gate is on but this scene has none"));
  // With the gate switched off in the configuration, the same two calls open their links directly,
  // in the order they were made.
  ASSERT_TRUE(engine::Config::Global().Set("parent_gate", false).ok());
  controller.ShowFB();
  controller.RateMyGame();
  EXPECT_EQ(opener.urls(), (std::vector<std::string>{"https://www.facebook.com/tovikmoor.placeholder?ref=settings",
                                                     "https://play.google.com/store/apps/details?id=com.Tovikmooreng.du02"}));
}

// ---- advertising ----

TEST_F(AdsControlTest, AppNumberTwoInitialisesTheNetworkWithEntryOne) {
  engine::StringList table = engine::Config::Global().GetStringList("ad_app_ids");
  ASSERT_EQ(table.size(), UXUI::kAdAppIdCount);
  // Only the second entry is changed, so finding this id in AppID proves that app number 2 reads
  // index 1 and not index 2.
  table[1] = "ca-app-pub-1234567890123456~9876543210";
  SetConfig("ad_app_ids", table);
  AdsControl& controller = Launch();
  EXPECT_EQ(controller.AppID, "ca-app-pub-1234567890123456~9876543210");
  EXPECT_EQ(engine::MobileAds::AppId(), controller.AppID);
  EXPECT_FALSE(controller.CurrentInterstitial()) << "no ad is made at set-up";
  EXPECT_FALSE(controller.bannerView);
  EXPECT_TRUE(UXUI::ValidateAdsConfig(engine::Config::Global()).ok());
}

TEST_F(AdsControlTest, InterstitialsLoadOnTheFirstCallShowOnALaterOneAndReloadWhenClosed) {
  AdsControl& controller = Launch();
  // There is no ad yet, so this call only makes one and starts loading it. It is shown by a later
  // call that finds it loaded.
  controller.showAds();
  std::optional<engine::InterstitialAd> first = controller.CurrentInterstitial();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->adUnitId(), controller.AdmobID_Android);
  world.runtime.Step(1.0 / 60);
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kInterstitialName), nullptr) << "the first call shows nothing";

  controller.showAds();  // still loading: another one is made, nothing shown
  std::optional<engine::InterstitialAd> second = controller.CurrentInterstitial();
  EXPECT_FALSE(*second == *first);
  // No frame runs during this wait, so the loading must be finished by the ad thread.
  ASSERT_TRUE(WaitOffMainThread([&] { return second->IsLoaded(); }));

  controller.showAds();
  // Showing keeps the loaded ad as the current one; it is replaced only once it has been closed.
  EXPECT_TRUE(*controller.CurrentInterstitial() == *second);
  world.runtime.Step(1.0 / 60);
  ASSERT_NE(SceneObject::Find(engine::HouseAdViews::kInterstitialName), nullptr);

  world.Tap(engine::HouseAdViews::kCloseButtonName);
  // No frame runs from here on: the next ad is made and loaded by the ad thread alone.
  ASSERT_TRUE(WaitOffMainThread([&] {
    // The ad thread may swap the current ad at any moment, so it is fetched once and all three
    // conditions look at the same copy.
    auto current = controller.CurrentInterstitial();
    return current && !(*current == *second) && current->IsLoaded();
  }));
  // Closing also destroys the ad that was shown, so a copy kept by a caller cannot be used to show
  // it again.
  EXPECT_EQ(second->state(), engine::InterstitialAd::State::Destroyed);
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kInterstitialName), nullptr);
}

TEST_F(AdsControlTest, TheBannerIsOnlyThereOnceRequestedAndStartsHidden) {
  AdsControl& controller = Launch();
  // Showing and hiding before a request must neither fail nor create a banner.
  controller.ShowBanner();
  controller.HideBanner();
  world.runtime.StepFrames(2);
  EXPECT_FALSE(controller.bannerView);
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kBannerName), nullptr);

  controller.RequestBanner();
  ASSERT_TRUE(controller.bannerView);
  EXPECT_EQ(controller.bannerView->adUnitId(), controller.BannerID_Android);
  ASSERT_TRUE(WaitOffMainThread([&] { return controller.bannerView->IsLoaded(); }));
  // These frames would put a loaded banner on the screen if it were not hidden, so its absence
  // below is not just a matter of timing.
  world.runtime.StepFrames(2);
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kBannerName), nullptr) << "loaded but hidden";
  controller.ShowBanner();
  world.runtime.Step(1.0 / 60);
  EXPECT_NE(SceneObject::Find(engine::HouseAdViews::kBannerName), nullptr);
}

TEST_F(AdsControlTest, WithAdsDisabledNothingEverFills) {
  SetConfig("ads_enabled", false);
  AdsControl& controller = Launch();
  // The ad objects are made even with ads disabled, which is why the checks below can read them;
  // their loading just never completes.
  controller.showAds();
  controller.RequestBanner();
  controller.ShowBanner();
  // That something does not happen cannot be waited for with a condition, so real time has to pass
  // for the ad thread.
  std::this_thread::sleep_for(700ms);  // more than twice the load delay
  world.runtime.StepFrames(3);
  // The ad from the first call is still not loaded, so this call again has nothing to show.
  controller.showAds();
  EXPECT_FALSE(controller.CurrentInterstitial()->IsLoaded());
  EXPECT_FALSE(controller.bannerView->IsLoaded());
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kInterstitialName), nullptr);
  EXPECT_EQ(SceneObject::Find(engine::HouseAdViews::kBannerName), nullptr);
}
