// The platform's one access point: Linux backends by default, fakes installed by tests and
// put back by scope, and the Application calls that go through it.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/FakeAppQuitter.h"
#include "engine/platform/FakeDeviceIdentity.h"
#include "engine/platform/FakeDeviceInfo.h"
#include "engine/platform/FakeUrlOpener.h"
#include "engine/platform/Platform.h"

using namespace engine;

// Swaps platform services for fakes through scoped Override objects and checks what
// Platform::Current and the Application calls then reach. An Override replaces only the services
// it is given and puts back the earlier ones when its scope ends, so nested ones must end in
// reverse order. The last two tests leave the default quitter in place and run it with and without
// a Runtime.
TEST(Platform, OverridesInstallOnlyTheGivenServicesAndRestoreInReverse) {
  UrlOpener* linuxOpener = &Platform::Current().urlOpener();
  DeviceInfo* linuxInfo = &Platform::Current().deviceInfo();
  FakeUrlOpener outer;
  FakeUrlOpener inner;
  FakeDeviceInfo info("Model", "System");
  {
    Platform::Override first({.urlOpener = &outer});
    {
      Platform::Override second({.urlOpener = &inner, .deviceInfo = &info});
      EXPECT_EQ(&Platform::Current().urlOpener(), &inner);
      EXPECT_EQ(Application::DeviceModel(), "Model");
      EXPECT_EQ(Application::OperatingSystem(), "System");
    }
    EXPECT_EQ(&Platform::Current().urlOpener(), &outer);
    // The outer override never named a device info, so the end of the inner one brings back the
    // Linux backend.
    EXPECT_EQ(&Platform::Current().deviceInfo(), linuxInfo);
  }
  EXPECT_EQ(&Platform::Current().urlOpener(), linuxOpener);
}

TEST(Platform, ApplicationCallsReachTheInstalledFakes) {
  FakeUrlOpener opener;
  FakeAppQuitter quitter;
  FakeDeviceIdentity identity("00112233445566778899aabbccddeeff");
  // The fakes are declared before the override, so it is undone before they are destroyed.
  Platform::Override fakes({.quitter = &quitter, .urlOpener = &opener, .deviceIdentity = &identity});

  EXPECT_TRUE(Application::OpenURL("https://example.com/a"));
  EXPECT_FALSE(Application::OpenURL(""));
  Application::Quit(4);

  // The empty URL failed and is not in the fake's list either.
  EXPECT_EQ(opener.urls(), std::vector<std::string>{"https://example.com/a"});
  EXPECT_EQ(quitter.codes(), std::vector<int>{4});
  EXPECT_EQ(Application::DeviceUniqueIdentifier(), "00112233445566778899aabbccddeeff");
}

TEST(Platform, QuitAsksTheRunningRuntimeToStop) {
  // No quitter is overridden here, so Quit has to find this runtime by itself; it is alive until
  // the test ends.
  Runtime runtime(Runtime::Options{.manualClock = true});
  Application::Quit(7);
  EXPECT_TRUE(runtime.quitRequested());
  EXPECT_EQ(runtime.exitCode(), 7);
}

TEST(Platform, QuitWithoutARuntimeIsLoggedAndDropped) {
  LogCapture log;
  Application::Quit(2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Quit(2) asked with no runtime running"));
}
