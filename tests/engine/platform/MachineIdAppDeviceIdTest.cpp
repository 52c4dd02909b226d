// The id reported as the Android ID: a keyed hash of the machine id scoped to the app's
// package, unrelated to the machine id and to the engine's device identifier.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/platform/MachineIdAppDeviceId.h"
#include "engine/platform/MachineIdDeviceIdentity.h"
#include "support/TempDir.h"

using engine::MachineIdAppDeviceId;
using engine::MachineIdDeviceIdentity;

namespace {

// Feeds a fixed machine id through files into MachineIdAppDeviceId and compares the result with a
// precomputed hash. Further tests check that unusable files are passed over and that the result
// appears neither in the raw id nor in the longer device identifier made from the same file.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";
// HMAC-SHA256(key "com.Tovikmooreng.du02", kMachineId), first 8 bytes, computed with Python's
// hmac module.
constexpr const char* kExpectedId = "528275d3063d2007";

class AppDeviceIdTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // Only the file list is replaced. The hash key stays at its default, which kExpectedId depends
  // on.
  static MachineIdAppDeviceId Id(std::vector<std::filesystem::path> files) {
    MachineIdAppDeviceId::Options options;
    options.machineIdFiles = std::move(files);
    return MachineIdAppDeviceId(options);
  }
  testing_support::TempDir dir;
};

}  // namespace

TEST_F(AppDeviceIdTest, IsSixteenHexDigitsOfTheAppKeyedHash) {
  auto file = Write("machine-id", std::string(kMachineId) + "\n");
  EXPECT_EQ(Id({file}).Value(), kExpectedId);
  // A missing file and one with only whitespace are both passed over, and the third file decides.
  EXPECT_EQ(Id({dir / "missing", Write("blank", " \n"), file}).Value(), kExpectedId) << "falls back";
  // systemd writes the word uninitialized into the file during early boot. It is no id, and
  // hashing it would give the same value on every machine in that state, so the result is empty.
  EXPECT_EQ(Id({dir / "missing", Write("early", "uninitialized")}).Value(), "");
}

TEST_F(AppDeviceIdTest, DiffersFromTheMachineIdAndTheDeviceIdentifier) {
  auto file = Write("machine-id", kMachineId);
  MachineIdDeviceIdentity::Options identityOptions;
  identityOptions.machineIdFiles = {file};
  std::string deviceIdentifier = MachineIdDeviceIdentity(identityOptions).DeviceUniqueIdentifier();
  std::string androidId = Id({file}).Value();

  // A search rather than a comparison: the value has 16 digits and the other two have 32, so an id
  // cut out of either would pass a plain inequality check.
  EXPECT_EQ(std::string(kMachineId).find(androidId), std::string::npos);
  EXPECT_EQ(deviceIdentifier.find(androidId), std::string::npos);
}

TEST(MachineIdAppDeviceId, OnThisMachineIsStableAndHidesTheRawId) {
  std::ifstream in("/etc/machine-id");
  std::string raw;
  if (!(in >> raw)) {
    GTEST_SKIP() << "no /etc/machine-id here";
  }
  MachineIdAppDeviceId device;
  std::string id = device.Value();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
  // A second object must arrive at the same value, so the id cannot depend on state kept in one
  // instance.
  EXPECT_EQ(MachineIdAppDeviceId().Value(), id);
  EXPECT_EQ(raw.find(id), std::string::npos);
  EXPECT_EQ(MachineIdDeviceIdentity().DeviceUniqueIdentifier().find(id), std::string::npos);
}
