// Device model and operating system read from fixture files.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/LinuxDeviceInfo.h"
#include "support/TempDir.h"

using engine::LinuxDeviceInfo;

namespace {

// Points LinuxDeviceInfo at small files written to a temporary directory and checks the model and
// system strings it builds from them. Each test begins with paths that all lead nowhere and fills
// in only the sources it is about, so the fallbacks show too. The last test uses the default paths
// of the machine it runs on.
class LinuxDeviceInfoTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // Nothing of the host can leak into a result, because no default path is left in place.
  LinuxDeviceInfo::Paths MissingEverything() {
    return {.productName = dir / "none", .osRelease = {dir / "none"}, .kernelRelease = dir / "none"};
  }
  testing_support::TempDir dir;
};

}  // namespace

TEST_F(LinuxDeviceInfoTest, ModelIsTheTrimmedProductNameOrLinuxPc) {
  // Blanks, tabs and newlines are trimmed at both ends before the emptiness check, so a file with
  // just a newline gives the same fallback as no file.
  struct Case {
    const char* file;  // nullptr: no file
    const char* model;
  } cases[] = {
      {"ThinkPad X1 Carbon Gen 9\n", "ThinkPad X1 Carbon Gen 9"},
      {"  Standard PC (Q35 + ICH9, 2009) \t\n", "Standard PC (Q35 + ICH9, 2009)"},
      {"\n", "Linux PC"},
      {nullptr, "Linux PC"},
  };
  for (const auto& c : cases) {
    auto paths = MissingEverything();
    if (c.file) {
      paths.productName = Write("product_name", c.file);
    }
    EXPECT_EQ(LinuxDeviceInfo(paths).DeviceModel(), c.model) << (c.file ? c.file : "no file");
  }
}

TEST_F(LinuxDeviceInfoTest, SystemIsThePrettyNameWithTheKernelRelease) {
  // PRETTY_NAME is used when present, else NAME with VERSION_ID if there is one, else plain Linux.
  // Inside double quotes a backslash before a quote, a backslash or a dollar sign is removed.
  struct Case {
    const char* osRelease;
    const char* system;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"},
      {"# comment\nPRETTY_NAME='Single Quoted'\n", "Single Quoted (6.1.0-18-amd64)"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME (6.1.0-18-amd64)"},
      {"PRETTY_NAME=Bare\n", "Bare (6.1.0-18-amd64)"},
      {"NAME=Fedora Linux\nVERSION_ID=40\n", "Fedora Linux 40 (6.1.0-18-amd64)"},
      {"NAME=Arch Linux\n", "Arch Linux (6.1.0-18-amd64)"},
      {"garbage without equals\n", "Linux (6.1.0-18-amd64)"},
  };
  for (const auto& c : cases) {
    auto paths = MissingEverything();
    paths.osRelease = {Write("os-release", c.osRelease)};
    // The trailing newline must not end up inside the parentheses.
    paths.kernelRelease = Write("osrelease", "6.1.0-18-amd64\n");
    EXPECT_EQ(LinuxDeviceInfo(paths).OperatingSystem(), c.system) << c.osRelease;
  }
}

TEST_F(LinuxDeviceInfoTest, FallsBackToTheVendorOsReleaseAndLeavesOutAnUnknownKernel) {
  auto paths = MissingEverything();
  // The first path does not exist, so the second is read. The kernel path is missing as well, and
  // the result then has no parentheses at all.
  paths.osRelease = {dir / "etc-missing", Write("usr-lib", "PRETTY_NAME=\"From usr/lib\"\n")};
  EXPECT_EQ(LinuxDeviceInfo(paths).OperatingSystem(), "From usr/lib");
  EXPECT_EQ(LinuxDeviceInfo(MissingEverything()).OperatingSystem(), "Linux");
}

TEST(LinuxDeviceInfo, OnThisMachineNamesTheSystemAndKernel) {
  LinuxDeviceInfo info;
  EXPECT_FALSE(info.DeviceModel().empty());
  std::ifstream in("/proc/sys/kernel/osrelease");
  std::string release;
  // The kernel is only checked when the release can be read here; the model check above holds
  // either way.
  if (in >> release) {
    EXPECT_NE(info.OperatingSystem().find("(" + release + ")"), std::string::npos) << info.OperatingSystem();
  }
}
