/*
 * Tests a table of typed configuration keys: defining them, loading JSON over their defaults,
 * setting single values, reading them and describing them. Each test starts with its own Config
 * holding the engine's keys and four test keys, so what one test changes does not reach the next.
 * ExpectDefaults serves as the check that a refused input has changed nothing, be it a text, a
 * single value or a file. Some tests go on to the file system, with FIFOs, devices, folders and
 * sparse files, and one of these covers the separate engine check of the CA file.
 */
#include "engine/data/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/data/EngineConfigKeys.h"
#include "support/TempDir.h"

namespace {

using engine::Config;
using engine::LogLevel;
using engine::StringList;
using engine::StringMap;

// A configuration with the engine's keys and one key of every type.
class ConfigTest : public ::testing::Test {
 protected:
  // DefineEngineConfigKeys brings ca_file, network_probe_url and the two HTTP timeouts. The four
  // keys after it give the tests known values; adding or renaming one also changes the expected
  // text and the count of 8 in the Describe test.
  ConfigTest() {
    engine::DefineEngineConfigKeys(config);
    config.DefineBool("flag", false, "A switch");
    config.DefineInt("count", 3, "How many");
    config.DefineStringList("hosts", {"a.example"}, "Allowed hosts");
    config.DefineStringMap("ids", {{"banner", "b-1"}}, "Unit identifiers");
  }

  // Every value still at its default.
  void ExpectDefaults() {
    // All eight keys are read, so a partly applied input shows whichever key it touched.
    EXPECT_EQ(config.GetString("ca_file"), "");
    EXPECT_EQ(config.GetString("network_probe_url"), "http://example.com/");
    EXPECT_EQ(config.GetNumber("http_connect_timeout"), 10.0);
    EXPECT_EQ(config.GetNumber("http_timeout"), 30.0);
    EXPECT_FALSE(config.GetBool("flag"));
    EXPECT_EQ(config.GetInt("count"), 3);
    EXPECT_EQ(config.GetStringList("hosts"), StringList{"a.example"});
    EXPECT_EQ(config.GetStringMap("ids"), (StringMap{{"banner", "b-1"}}));
  }

  Config config;
};

TEST_F(ConfigTest, DefaultsHoldUntilOverridden) {
  ExpectDefaults();
  // The global configuration is another object than the fixture's, and it already holds the
  // engine's keys although this test does not define them there. Reading through the constants
  // also ties their names to the keys.
  EXPECT_EQ(Config::Global().GetNumber(engine::config_keys::kHttpTimeout), 30.0);
  EXPECT_EQ(Config::Global().GetString(engine::config_keys::kNetworkProbeUrl), "http://example.com/");
}

TEST_F(ConfigTest, AFileOverridesOnlyTheKeysItNames) {
  // The values are picked at the edges of their types: 5 is a JSON integer given to a number key,
  // -9000000000 does not fit in 32 bits, and an empty list must replace the default rather than
  // count as absent.
  auto loaded = config.LoadText(R"({
    "http_timeout": 5,
    "http_connect_timeout": 2.5,
    "ca_file": "/etc/ssl/extra ü.pem",
    "flag": true,
    "count": -9000000000,
    "hosts": [],
    "ids": {"banner": "b-2", "interstitial": "i-1"}
  })");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(config.GetNumber("http_timeout"), 5.0);
  EXPECT_EQ(config.GetNumber("http_connect_timeout"), 2.5);
  EXPECT_EQ(config.GetString("ca_file"), "/etc/ssl/extra ü.pem");
  EXPECT_TRUE(config.GetBool("flag"));
  EXPECT_EQ(config.GetInt("count"), -9000000000);
  EXPECT_EQ(config.GetStringList("hosts"), StringList{});
  EXPECT_EQ(config.GetStringMap("ids"), (StringMap{{"banner", "b-2"}, {"interstitial", "i-1"}}));
  // Left out of the JSON, so the default must still be there.
  EXPECT_EQ(config.GetString("network_probe_url"), "http://example.com/");

  // Reset drops the values but not the definitions, or the getters in ExpectDefaults would find
  // undefined keys.
  config.Reset();
  ExpectDefaults();
}

TEST_F(ConfigTest, RefusedFilesNameTheKeyAndApplyNothing) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A null is a value of the wrong type here, not a way to ask for the default.
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold, and is refused
  // rather than wrapped or rounded.
  const Case cases[] = {
      {R"({"foo": 1})", R"(config: unknown key "foo")"},
      {R"({"http_timeout": 1, "Flag": true})", R"(config: unknown key "Flag")"},  // keys match exactly
      {R"({"http_timeout": "5"})", R"(config: key "http_timeout" must be a number)"},
      {R"({"http_timeout": null})", R"(config: key "http_timeout" must be a number)"},
      {R"({"flag": 1})", R"(config: key "flag" must be a boolean)"},
      {R"({"count": 2.5})", R"(config: key "count" must be an integer)"},
      {R"({"count": "3"})", R"(config: key "count" must be an integer)"},
      {R"({"count": 9223372036854775808})", R"(config: key "count" must be an integer)"},
      {R"({"ca_file": 5})", R"(config: key "ca_file" must be a string)"},
      {R"({"hosts": "a.example"})", R"(config: key "hosts" must be a list of strings)"},
      {R"({"hosts": ["a", 1]})", R"(config: key "hosts" must be a list of strings)"},
      {R"({"ids": ["b-1"]})", R"(config: key "ids" must be a map of strings)"},
      {R"({"ids": {"banner": 1}})", R"(config: key "ids" must be a map of strings)"},
      {R"(["http_timeout"])", "config: the top level must be a JSON object, but is array"},
      {"5", "config: the top level must be a JSON object, but is number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // One Config takes all the texts in turn, so a value slipping through from one case would also
    // fail the cases after it.
    auto result = config.LoadText(c.json);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.message);
    ExpectDefaults();
  }

  // Two valid members stand beside the bad one, and neither may be applied: the text is taken
  // whole or not at all.
  auto mixed = config.LoadText(R"({"http_timeout": 1, "flag": true, "count": "x"})");
  EXPECT_EQ(mixed.error(), R"(config: key "count" must be an integer)");
  ExpectDefaults();
}

TEST_F(ConfigTest, TextThatIsNotJsonIsRefusedWithTheParserMessage) {
  // The last text has the form of JSON but holds the byte FF, which never occurs in UTF-8, and the
  // parser refuses it with the same error number.
  for (const char* text : {"", "{", "http_timeout = 5", "{\"ca_file\": \"\xFF\"}"}) {
    SCOPED_TRACE(text);
    auto result = config.LoadText(text);
    ASSERT_FALSE(result.ok());
    // With position 0, rfind can match only at the start, so a result of 0 means the message
    // begins with this text; what follows varies with the input.
    EXPECT_EQ(result.error().rfind("config: not valid JSON: [json.exception.parse_error.101]", 0), 0u)
        << result.error();
  }
  ExpectDefaults();
}

TEST_F(ConfigTest, LoadFileReadsTheFileAndRefusesAMissingOne) {
  testing_support::TempDir dir;
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before LoadFile opens it.
  std::ofstream(dir / "config.json") << R"({"network_probe_url": "http://127.0.0.1:9/"})";
  auto loaded = config.LoadFile(dir / "config.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(config.GetString("network_probe_url"), "http://127.0.0.1:9/");

  auto missing = config.LoadFile(dir / "absent.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "config: cannot read " + (dir / "absent.json").string() +
                                 ": No such file or directory");
}

TEST_F(ConfigTest, MisusedGettersLogAndGiveEmptyValues) {
  engine::LogCapture log;
  // A misused getter gives the empty value of its own return type, not the key's default:
  // http_timeout defaults to 30, yet GetString gives an empty text. The whole log is compared, so
  // each misuse must log just one entry.
  EXPECT_EQ(config.GetNumber("nope"), 0.0);
  EXPECT_EQ(config.GetString("http_timeout"), "");
  EXPECT_EQ(config.GetStringList("count"), StringList{});
  EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{
                               {LogLevel::Error, R"(config: undefined key "nope")"},
                               {LogLevel::Error, R"(config: key "http_timeout" is a number, not a string)"},
                               {LogLevel::Error, R"(config: key "count" is an integer, not a list of strings)"},
                           }));
}

TEST_F(ConfigTest, SetAndSetFromTextCheckTheKeyAndType) {
  EXPECT_TRUE(config.Set("http_timeout", 4.5).ok());
  EXPECT_TRUE(config.Set("http_connect_timeout", int64_t(2)).ok());  // an integer is a number
  EXPECT_EQ(config.GetNumber("http_timeout"), 4.5);
  EXPECT_EQ(config.GetNumber("http_connect_timeout"), 2.0);
  // Conversion goes one way: an integer is taken for a number, but text is not parsed into one and
  // 1.5 is not cut down to an integer.
  EXPECT_EQ(config.Set("http_timeout", std::string("5")).error(),
            R"(config: key "http_timeout" must be a number)");
  EXPECT_EQ(config.Set("count", 1.5).error(), R"(config: key "count" must be an integer)");
  EXPECT_EQ(config.Set("foo", true).error(), R"(config: unknown key "foo")");

  EXPECT_TRUE(config.SetFromText("ca_file", "/tmp/my ca.pem").ok());  // strings are taken as they are
  // For keys that do not hold a string the text is read as JSON, so a list or a map is given in
  // its JSON form.
  EXPECT_TRUE(config.SetFromText("flag", "true").ok());
  EXPECT_TRUE(config.SetFromText("count", "12").ok());
  EXPECT_TRUE(config.SetFromText("hosts", R"(["x","y"])").ok());
  EXPECT_TRUE(config.SetFromText("ids", R"({"k":"v"})").ok());
  EXPECT_EQ(config.GetString("ca_file"), "/tmp/my ca.pem");
  EXPECT_TRUE(config.GetBool("flag"));
  EXPECT_EQ(config.GetInt("count"), 12);
  EXPECT_EQ(config.GetStringList("hosts"), (StringList{"x", "y"}));
  EXPECT_EQ(config.GetStringMap("ids"), (StringMap{{"k", "v"}}));
  // Neither "soon" nor "yes" is JSON, but the error names the type the key needs instead of
  // passing on a parser message.
  EXPECT_EQ(config.SetFromText("http_timeout", "soon").error(),
            R"(config: key "http_timeout" must be a number)");
  EXPECT_EQ(config.SetFromText("flag", "yes").error(), R"(config: key "flag" must be a boolean)");
  EXPECT_EQ(config.SetFromText("nope", "1").error(), R"(config: unknown key "nope")");
}

TEST_F(ConfigTest, RedefiningAKeyKeepsTheFirstDefinition) {
  engine::LogCapture log;
  // Repeating a definition exactly counts as success and logs nothing.
  EXPECT_TRUE(config.DefineInt("count", 3, "How many"));  // the same definition again
  EXPECT_TRUE(log.Entries().empty());
  // Another type for the same key is a conflict: the call returns false and logs, and count goes
  // on as an integer with the value 3.
  EXPECT_FALSE(config.DefineString("count", "three", "How many, in words"));
  EXPECT_EQ(log.Count(LogLevel::Error, R"(config: key "count" is defined twice; keeping the first definition)"), 1u);
  EXPECT_EQ(config.GetInt("count"), 3);
}

TEST_F(ConfigTest, DescribeListsEveryKeyWithTypeDefaultAndDescription) {
  // The keys come out in alphabetical order, not in the order the constructor defines them, and
  // each default is written as JSON: 10.0 for a number, quotes around text.
  std::string text = config.Describe();
  EXPECT_EQ(text,
            "ca_file (string, default \"\"): Extra CA bundle (PEM file) trusted for HTTPS besides "
            "the system's; empty: none\n"
            "count (integer, default 3): How many\n"
            "flag (boolean, default false): A switch\n"
            "hosts (list of strings, default [\"a.example\"]): Allowed hosts\n"
            "http_connect_timeout (number, default 10.0): Seconds an HTTP request may take to connect\n"
            "http_timeout (number, default 30.0): Seconds an HTTP request may take in all, "
            "connection included\n"
            "ids (map of strings, default {\"banner\":\"b-1\"}): Unit identifiers\n"
            "network_probe_url (string, default \"http://example.com/\"): URL fetched to tell "
            "whether the network is reachable\n");
  ASSERT_TRUE(config.LoadText(R"({"http_timeout": 1})").ok());
  EXPECT_EQ(config.Describe(), text);  // defaults, not current values
  // Four engine keys and four from the fixture.
  EXPECT_EQ(config.Keys().size(), 8u);
}

// In microseconds 1e13 s is 1e19, above the signed 64-bit limit of about 9.22e18. Both ends of the
// range belong to it: 86400 and 0.01 are loaded near the end of this test, while 86400.5 is
// refused.
TEST_F(ConfigTest, ANumberOutsideItsKeysRangeIsRefusedOnEveryWayIn) {
  // A timeout in seconds becomes milliseconds and microseconds in integers: 1e13 s would not fit.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"http_timeout": 1e13})",
       R"(config: key "http_timeout" must be from 0.01 to 86400 seconds, not 10000000000000.0)"},
      {R"({"http_timeout": 0})", R"(config: key "http_timeout" must be from 0.01 to 86400 seconds, not 0.0)"},
      {R"({"http_connect_timeout": -5})",
       R"(config: key "http_connect_timeout" must be from 0.01 to 86400 seconds, not -5.0)"},
      {R"({"http_timeout": 86400.5})",
       R"(config: key "http_timeout" must be from 0.01 to 86400 seconds, not 86400.5)"},
  };
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    auto loaded = config.LoadText(text);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), message);
    ExpectDefaults();
  }
  // Set and SetFromText refuse the same value that LoadText refused above.
  EXPECT_FALSE(config.Set("http_timeout", 1e13).ok());
  EXPECT_FALSE(config.SetFromText("http_timeout", "1e13").ok());
  ExpectDefaults();
  EXPECT_TRUE(config.LoadText(R"({"http_timeout": 86400, "http_connect_timeout": 0.01})").ok());

  // Ranges work for integer keys too: 1 << 20 is 1048576, so 2000000 is refused and the limit
  // itself is accepted.
  EXPECT_TRUE(config.DefineInt("bytes", 5, "A size", {.min = 1, .max = 1 << 20, .unit = "bytes"}));
  EXPECT_EQ(config.SetFromText("bytes", "2000000").error(), R"(config: key "bytes" must be from 1 to 1048576 bytes, not 2000000)");
  EXPECT_TRUE(config.SetFromText("bytes", "1048576").ok());
  engine::LogCapture log;
  // A default is held to its own range as well, so 5 in a range of 0 to 1 makes the definition
  // fail. With an empty unit the message has no word after the range.
  EXPECT_FALSE(config.DefineNumber("wrong", 5, "A default outside", {.min = 0, .max = 1, .unit = ""}));
  EXPECT_TRUE(log.ContainsPart(R"(config: key "wrong" must be from 0 to 1, not 5.0 (its default))"));
}

TEST_F(ConfigTest, AConfigFileThatIsNotASmallRegularFileIsRefusedByItsKind) {
  testing_support::TempDir dir;
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // loader that opened it plainly would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  std::ofstream(dir / "sparse.json") << "{}";
  // Growing the file this way makes it report 8 GiB without the test having to write that much.
  std::filesystem::resize_file(dir / "sparse.json", 8ull << 30);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir / "fifo.json", "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {dir.path(), "it is a folder, not a regular file"},
      {dir / "sparse.json", "it holds 8 GiB, more than the 1 MiB a configuration file may hold"},
  };
  for (const auto& [file, reason] : cases) {
    auto loaded = config.LoadFile(file);
    EXPECT_EQ(loaded.error(), "config: cannot read " + file.string() + ": " + reason);
  }
  ExpectDefaults();
}

// Set takes any text for ca_file; the file behind it is looked at by ValidateEngineConfig. So each
// round first sets the path with success and then expects the check to fail.
TEST_F(ConfigTest, ABadCaFileIsRefusedByTheEngineCheckNamingTheKeyAndTheFile) {
  testing_support::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.pem").c_str(), 0600), 0);
  std::ofstream(dir / "text.pem") << "no certificate here\n";
  // The four characters between the markers are only the start of an encoded certificate, yet the
  // file passes: the check wants the PEM frame, not a certificate it can decode.
  std::ofstream(dir / "good.pem") << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  // It starts with a proper marker line, so its size is the ground for refusing it, not its
  // content.
  std::ofstream(dir / "sparse.pem") << "-----BEGIN CERTIFICATE-----\n";
  std::filesystem::resize_file(dir / "sparse.pem", 9ull << 30);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "fifo.pem").string(), "cannot read ca_file " + (dir / "fifo.pem").string() + ": it is a FIFO"},
      {"/dev/zero", "cannot read ca_file /dev/zero: it is a character device"},
      {(dir / "sparse.pem").string(), "it holds 9 GiB, more than the 8 MiB a CA bundle may hold"},
      {(dir / "missing.pem").string(), "cannot read ca_file " + (dir / "missing.pem").string() + ": No such file"},
      {(dir / "text.pem").string(), "ca_file " + (dir / "text.pem").string() + " holds no PEM certificate"},
  };
  EXPECT_TRUE(engine::ValidateEngineConfig(config).ok()) << "no ca_file";
  for (const auto& [file, part] : cases) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(config.Set("ca_file", file).ok());
    auto valid = engine::ValidateEngineConfig(config);
    ASSERT_FALSE(valid.ok());
    // The table holds only the telling part of each message, hence a search for it after the check
    // of the prefix.
    EXPECT_TRUE(valid.error().starts_with("config: ")) << valid.error();
    EXPECT_NE(valid.error().find(part), std::string::npos) << valid.error();
  }
  ASSERT_TRUE(config.Set("ca_file", (dir / "good.pem").string()).ok());
  EXPECT_TRUE(engine::ValidateEngineConfig(config).ok());
}

}  // namespace
