// The services' configuration keys: their defaults and the check of the base URLs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Config.h"
#include "services/ServiceConfigKeys.h"

namespace {

using engine::Config;

// Nothing here sets a key, so these are the values an app without a config file starts from. They
// must pass validation as they stand, even after both definitions have run on the same Config.
TEST(ServiceConfigKeysTest, NoServerIsConfiguredByDefault) {
  Config config;
  Nevo::DefineServiceConfigKeys(config);
  Nevo::DefineServiceConfigKeys(config);  // a second definition is harmless
  EXPECT_TRUE(Nevo::ValidateServiceConfig(config).ok());
  EXPECT_EQ(config.GetString("event_server"), "");
  EXPECT_EQ(config.GetString("storage_host"), "");
  EXPECT_FALSE(config.GetString("test_package").empty());
}

TEST(ServiceConfigKeysTest, ABaseUrlThatCannotTakeAPathIsRefusedNamingTheKey) {
  struct Case {
    std::string key;
    std::string value;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"event_server", "https://events.example.test/api/", ""},
      {"storage_host", "https://127.0.0.1:8443/Kids/", ""},
      {"event_server", "http://events.example.test/",
       "config: key \"event_server\" (\"http://events.example.test/\") must start with "
       "\"https://\""},
      {"storage_host", "https://cdn.example.test/Kids",
       "config: key \"storage_host\" (\"https://cdn.example.test/Kids\") must end with \"/\""},
      {"event_server", "", ""},
      {"storage_host", "", ""},
      {"event_server", "https:///",
       "config: key \"event_server\" (\"https:///\") must name a host after \"https://\""},
      {"storage_host", "https://",
       "config: key \"storage_host\" (\"https://\") must name a host after \"https://\""},
      {"event_server", "https://events.example.test/a b/",
       "config: key \"event_server\" (\"https://events.example.test/a b/\") must not hold spaces "
       "or control characters"},
      {"storage_host", "ftp://cdn.example.test/Kids/",
       "config: key \"storage_host\" (\"ftp://cdn.example.test/Kids/\") must start with "
       "\"https://\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value);
    Config config;
    Nevo::DefineServiceConfigKeys(config);
    // Set must take even a malformed URL, because the form is judged only by
    // ValidateServiceConfig. A new Config for each case keeps one bad value from showing up in the
    // next result.
    ASSERT_TRUE(config.Set(c.key, c.value).ok());
    engine::Result<void> checked = Nevo::ValidateServiceConfig(config);
    EXPECT_EQ(checked.ok(), c.message.empty());
    // The whole text is compared, so rewording a message in the validator means changing the table
    // too. For an accepted value error() is still read and must match the empty message.
    EXPECT_EQ(checked.error(), c.message);
  }
}

TEST(ServiceConfigKeysTest, AConfigFileMayOverrideTheKeysButNotWithAnotherType) {
  Config config;
  Nevo::DefineServiceConfigKeys(config);
  ASSERT_TRUE(
      config.LoadText("{\"event_server\":\"https://e.example.test/\",\"test_package\":\"a.b\"}")
          .ok());
  EXPECT_EQ(config.GetString("event_server"), "https://e.example.test/");
  EXPECT_EQ(config.GetString("test_package"), "a.b");
  // The number 5 is valid JSON but the key holds a string, so the load must fail and its error
  // must name the key.
  engine::Result<void> refused = config.LoadText("{\"storage_host\":5}");
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("storage_host"), std::string::npos);
}

}  // namespace
