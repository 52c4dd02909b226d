// The device identifier: a keyed hash of the machine id, never the id itself.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/platform/MachineIdDeviceIdentity.h"
#include "support/TempDir.h"

using engine::MachineIdDeviceIdentity;

namespace {

// Hashes a fixed machine id read from test files and compares the identifier with precomputed
// values, one for the default label and one for another. The other tests cover files that hold no
// usable id, the order in which files are tried, and the real id of the machine at hand.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";
// HMAC-SHA256(key "com.Tovikmooreng.du02/deviceUniqueIdentifier", kMachineId), first 16 bytes,
// computed with another implementation.
constexpr const char* kExpectedId = "28fbf427f39333f36eeb7f9f848240fa";

class MachineIdTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // An empty label keeps the default one, which kExpectedId was computed with.
  MachineIdDeviceIdentity Identity(std::vector<std::filesystem::path> files, std::string label = "") {
    MachineIdDeviceIdentity::Options options;
    options.machineIdFiles = std::move(files);
    if (!label.empty()) {
      options.deviceIdLabel = std::move(label);
    }
    return MachineIdDeviceIdentity(options);
  }
  testing_support::TempDir dir;
};

}  // namespace

TEST_F(MachineIdTest, IsTheKeyedHashOfTheTrimmedMachineId) {
  EXPECT_EQ(Identity({Write("plain", kMachineId)}).DeviceUniqueIdentifier(), kExpectedId);
  // Whitespace on both sides is removed before hashing; otherwise a trailing newline alone would
  // change the identifier.
  EXPECT_EQ(Identity({Write("spaced", std::string("  ") + kMachineId + "\n\n")}).DeviceUniqueIdentifier(),
            kExpectedId);
}

TEST_F(MachineIdTest, AnotherKeyGivesAnUnrelatedIdentifier) {
  auto file = Write("id", kMachineId);
  // Same file, different label: the label takes part in the key, so the whole value changes.
  EXPECT_EQ(Identity({file}, "other-key").DeviceUniqueIdentifier(), "79b56d70be891307fbd23cdebc1aad89");
}

// Without an id the result is an empty string, not the hash of an empty or placeholder text.
// Callers can therefore tell that there is no identifier.
TEST_F(MachineIdTest, IsEmptyWithoutAUsableMachineId) {
  EXPECT_EQ(Identity({dir / "missing"}).DeviceUniqueIdentifier(), "");
  EXPECT_EQ(Identity({Write("blank", " \n")}).DeviceUniqueIdentifier(), "");
  EXPECT_EQ(Identity({Write("early", "uninitialized\n")}).DeviceUniqueIdentifier(), "");
  EXPECT_EQ(Identity({dir.path()}).DeviceUniqueIdentifier(), "");  // a folder, not a file
  EXPECT_EQ(Identity({}).DeviceUniqueIdentifier(), "");
}

TEST_F(MachineIdTest, FallsBackToTheNextFile) {
  // The missing and the empty file are skipped in list order until one holds an id.
  auto id = Identity({dir / "missing", Write("blank", ""), Write("dbus", std::string(kMachineId) + "\n")});
  EXPECT_EQ(id.DeviceUniqueIdentifier(), kExpectedId);
}

TEST(MachineIdDeviceIdentity, OnThisMachineIsStableHexAndHidesTheRawId) {
  std::ifstream in("/etc/machine-id");
  std::string raw;
  if (!(in >> raw)) {
    GTEST_SKIP() << "no /etc/machine-id here";
  }
  MachineIdDeviceIdentity identity;
  std::string id = identity.DeviceUniqueIdentifier();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(identity.DeviceUniqueIdentifier(), id);
  // The raw id also has 32 hex digits, so the pattern above would accept it unhashed; this
  // comparison would not.
  EXPECT_NE(id, raw.substr(0, 32));
}
